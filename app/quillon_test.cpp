// Drives the real application object on the offscreen platform: start-up,
// windows and their timers, the bars and menus, documents, the recent-file
// list, printing, the About box and the command line.
#include "app/MainFrm.h"
#include "app/Quillon.h"
#include "app/QuillonDoc.h"
#include "app/QuillonView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <map>
#include <set>

namespace {

CMainFrame* mainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

QMainWindow* mainWindow() { return qobject_cast<QMainWindow*>(mainFrame()->GetWidget()); }

std::vector<CMDIChildWnd*> childFrames() { return mainFrame()->GetChildFrames(); }

std::vector<CQuillonView*> views()
{
    std::vector<CQuillonView*> out;
    for (CMDIChildWnd* frame : childFrames())
        out.push_back(dynamic_cast<CQuillonView*>(frame->GetActiveView()));
    return out;
}

QStringList menuTitles()
{
    QStringList titles;
    for (QAction* action : mainWindow()->menuBar()->actions())
        titles << action->text();
    return titles;
}

// Every action (menu item or toolbar button) of the main window bound to
// the command.
QList<QAction*> actionsFor(UINT nID)
{
    QList<QAction*> out;
    for (QAction* action : mainWindow()->findChildren<QAction*>())
        if (action->property("afxCommand").isValid() && action->property("afxCommand").toUInt() == nID &&
            !action->property("afxRecentPlaceholder").toBool())
            out << action;
    return out;
}

void command(UINT nID) { mainFrame()->SendMessage(WM_COMMAND, nID, 0); }

// The visible top-level dialog of the given kind, or null.
template <typename T>
T* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Runs the step once a dialog of kind T is open inside the nested loop the
// next command starts; rejects whatever is still open after a few seconds so
// that a failing test cannot hang.
template <typename T>
void whenDialogOpens(std::function<void(T*)> step)
{
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, started] {
        if (T* dialog = openDialog<T>()) {
            poll->deleteLater();
            poll->stop();
            step(dialog);
        } else if (started->elapsed() > 5000) {
            poll->deleteLater();
            poll->stop();
            if (auto* any = openDialog<QDialog>())
                any->reject();
        }
    });
    poll->start(20);
}

// Types the path into the dialog's name field and accepts, as a user would.
void chooseFile(QFileDialog* dialog, const QString& path)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

std::string fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class QuillonAppTest : public QObject {
    Q_OBJECT

private:
    // Counts WM_TIMER per window handle, with the timer ids seen.
    std::map<HWND, int> ticks_;
    std::map<HWND, std::set<WPARAM>> tick_ids_;
    QTemporaryDir dir_;
    bool started_ = false;

    bool start(QStringList args = {})
    {
        if (started_)
            stop();
        args.prepend(QStringLiteral(QUILLON_APP_PATH));
        std::vector<QByteArray> bytes;
        for (const QString& arg : args)
            bytes.push_back(arg.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        started_ = true;
        return AfxWinStart(static_cast<int>(argv.size()), argv.data()) != FALSE;
    }
    void stop()
    {
        AfxWinStop();
        started_ = false;
    }
    int ticksOf(CWnd* wnd) const
    {
        auto it = ticks_.find(wnd->GetSafeHwnd());
        return it != ticks_.end() ? it->second : 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The hook sees the window after its handler ran; count by handle.
        AfxSetMessageHook([this](CWnd* wnd, UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_TIMER && wnd != nullptr) {
                ++ticks_[wnd->GetSafeHwnd()];
                tick_ids_[wnd->GetSafeHwnd()].insert(wParam);
            }
        });
    }

    void init()
    {
        ticks_.clear();
        tick_ids_.clear();
        QVERIFY(start());
    }

    void cleanup()
    {
        stop();
        // Every view that began the 1 ms period has ended it.
        QCOMPARE(win32::timerPeriodBalance(1), 0);
    }

    void startUpOpensOneUntitledDocument()
    {
        QVERIFY(mainFrame() != nullptr);
        QVERIFY(mainWindow()->isVisible());
        QCOMPARE(childFrames().size(), size_t{1});
        CQuillonView* view = views().front();
        QVERIFY(view != nullptr);
        QVERIFY(view->GetDocument() != nullptr);
        QCOMPARE(view->GetDocument()->GetTitle(), std::string("Quilox1"));
        QCOMPARE(childFrames().front()->GetWindowText(), std::string("Quilox1"));
        QCOMPARE(mainFrame()->GetWindowText(), std::string("Quillon - Quilox1"));
        // The fields the view sets itself before its first tick.
        QVERIFY(view->m_pD3D == nullptr);
        QVERIFY(view->m_pDevice == nullptr);
        // Its handle is registered with the client size of its widget.
        RECT rect{};
        QVERIFY(GetClientRect(view->GetSafeHwnd(), &rect));
        QCOMPARE(rect.right, view->GetWidget()->width());
        QCOMPARE(rect.bottom, view->GetWidget()->height());
        QCOMPARE(win32::timerPeriodBalance(1), 1);
    }

    void menuFollowsTheOpenDocument()
    {
        const QStringList document_menu = {"&File", "&Edit", "&View", "&Window", "&Help"};
        const QStringList frame_menu = {"&File", "&View", "&Help"};
        QCOMPARE(mainFrame()->GetMenuResourceShown(), UINT{IDR_QUILLOTYPE});
        QCOMPARE(menuTitles(), document_menu);

        command(ID_FILE_CLOSE);
        QVERIFY(childFrames().empty());
        QCOMPARE(mainFrame()->GetMenuResourceShown(), UINT{IDR_MAINFRAME});
        QCOMPARE(menuTitles(), frame_menu);
        QCOMPARE(mainFrame()->GetWindowText(), std::string("Quillon"));

        command(ID_FILE_NEW);
        QCOMPARE(menuTitles(), document_menu);
        QCOMPARE(views().front()->GetDocument()->GetTitle(), std::string("Quilox2"));
    }

    void toolbarAndStatusBarFollowTheResources()
    {
        auto* toolbar = dynamic_cast<CToolBar*>(mainFrame()->GetControlBar(ID_VIEW_TOOLBAR));
        QVERIFY(toolbar != nullptr);
        const std::vector<UINT> buttons = {ID_FILE_NEW,   ID_FILE_OPEN, ID_FILE_SAVE,  0, ID_EDIT_CUT, ID_EDIT_COPY,
                                           ID_EDIT_PASTE, 0,            ID_FILE_PRINT, 0, ID_APP_ABOUT};
        QCOMPARE(toolbar->GetButtonIds(), buttons);
        // Tool tips are the second half of each command's string.
        const char* tips[] = {"New", "Open", "Save", nullptr, "Cut", "Copy", "Paste", nullptr, "Print", nullptr, "About"};
        for (int i = 0; i < 11; ++i) {
            QAction* action = toolbar->GetButtonAction(i);
            if (tips[i] != nullptr) {
                QCOMPARE(action->toolTip(), QString(tips[i]));
                QCOMPARE(action->icon().availableSizes().value(0), QSize(16, 15));
            }
        }
        auto* qtoolbar = qobject_cast<QToolBar*>(toolbar->GetWidget());
        QCOMPARE(mainWindow()->toolBarArea(qtoolbar), Qt::TopToolBarArea);
        QCOMPARE(qtoolbar->allowedAreas(), Qt::AllToolBarAreas);
        QVERIFY(qtoolbar->isMovable());
        QVERIFY(qtoolbar->isFloatable());

        auto* status = dynamic_cast<CStatusBar*>(mainFrame()->GetControlBar(ID_VIEW_STATUS_BAR));
        QVERIFY(status != nullptr);
        QCOMPARE(mainWindow()->statusBar(), qobject_cast<QStatusBar*>(status->GetWidget()));
        const std::vector<UINT> panes = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        const char* texts[] = {"Ready", "CAP", "NUM", "SCRL"};
        QCOMPARE(status->GetCount(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(status->GetItemID(i), panes[static_cast<size_t>(i)]);
            QCOMPARE(status->GetPaneText(i), std::string(texts[i]));
        }
        // Caps Lock pressed: its indicator lights up, and goes out again.
        QVERIFY(!status->IsPaneEnabled(1));
        QWidget* focus = views().front()->GetWidget();
        QTest::keyClick(focus, Qt::Key_CapsLock);
        QVERIFY(status->IsPaneEnabled(1));
        QVERIFY(!status->IsPaneEnabled(2));
        QTest::keyClick(focus, Qt::Key_CapsLock);
        QVERIFY(!status->IsPaneEnabled(1));
    }

    void flyByPromptsShowInTheMessagePane()
    {
        auto* status = dynamic_cast<CStatusBar*>(mainFrame()->GetControlBar(ID_VIEW_STATUS_BAR));
        // A menu item: the menu sends its status tip while the pointer is on it.
        QAction* save_item = nullptr;
        for (QAction* action : actionsFor(ID_FILE_SAVE))
            if (qobject_cast<QMenu*>(action->parent()) != nullptr)
                save_item = action;
        QVERIFY(save_item != nullptr);
        save_item->showStatusText(mainWindow()->menuBar());
        QCOMPARE(status->GetPaneText(0), std::string("Save the active document"));
        QStatusTipEvent leave{QString()};
        QCoreApplication::sendEvent(mainWindow()->menuBar(), &leave);
        QCOMPARE(status->GetPaneText(0), std::string("Ready"));

        // A toolbar button shows its prompt while the pointer is over it.
        auto* toolbar = dynamic_cast<CToolBar*>(mainFrame()->GetControlBar(ID_VIEW_TOOLBAR));
        QWidget* button = qobject_cast<QToolBar*>(toolbar->GetWidget())->widgetForAction(toolbar->GetButtonAction(1));
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(button, &enter);
        QCOMPARE(status->GetPaneText(0), std::string("Open an existing document"));
        QEvent leave_button(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave_button);
        QCOMPARE(status->GetPaneText(0), std::string("Ready"));
    }

    void viewCommandsHideAndShowTheBars()
    {
        for (UINT nID : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
            QWidget* bar = mainFrame()->GetControlBar(nID)->GetWidget();
            QAction* item = actionsFor(nID).value(0);
            QVERIFY(item != nullptr);
            QVERIFY(!bar->isHidden());
            command(nID);
            QVERIFY(bar->isHidden());
            QVERIFY(item->isCheckable());
            QVERIFY(!item->isChecked());
            command(nID);
            QVERIFY(!bar->isHidden());
            QVERIFY(item->isChecked());
        }
    }

    void editCommandsStayDisabled()
    {
        for (UINT nID : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
            QList<QAction*> actions = actionsFor(nID);
            QVERIFY(!actions.isEmpty());
            for (QAction* action : actions)
                QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            AFX_CMDHANDLERINFO info;
            QVERIFY(!mainFrame()->OnCmdMsg(nID, CN_COMMAND, nullptr, &info));
        }
        // Commands that do have handlers are enabled, in menus and buttons.
        for (UINT nID : {ID_FILE_NEW, ID_FILE_SAVE, ID_FILE_PRINT, ID_APP_ABOUT, ID_WINDOW_NEW})
            for (QAction* action : actionsFor(nID))
                QVERIFY2(action->isEnabled(), qPrintable(action->text()));

        // The accelerators: Ctrl+N opens a window, Ctrl+X does nothing.
        auto shortcut = [](UINT nID) -> QShortcut* {
            for (QShortcut* s : mainWindow()->findChildren<QShortcut*>())
                if (s->property("afxCommand").toUInt() == nID)
                    return s;
            return nullptr;
        };
        QVERIFY(shortcut(ID_EDIT_CUT) != nullptr);
        QCOMPARE(shortcut(ID_FILE_NEW)->key(), QKeySequence(Qt::CTRL | Qt::Key_N));
        emit shortcut(ID_EDIT_CUT)->activated();
        QCOMPARE(childFrames().size(), size_t{1});
        emit shortcut(ID_FILE_NEW)->activated();
        QCOMPARE(childFrames().size(), size_t{2});
    }

    void newDocumentAndNewWindowTickOnTheirOwnTimers()
    {
        command(ID_FILE_NEW);
        QCOMPARE(childFrames().size(), size_t{2});
        QCOMPARE(views()[1]->GetDocument()->GetTitle(), std::string("Quilox2"));
        QVERIFY(views()[0]->GetDocument() != views()[1]->GetDocument());

        // A second window on the active document (the newest one).
        mainFrame()->MDIActivate(childFrames()[1]);
        command(ID_WINDOW_NEW);
        QCOMPARE(childFrames().size(), size_t{3});
        CQuillonView* third = views()[2];
        QCOMPARE(third->GetDocument(), views()[1]->GetDocument());
        QCOMPARE(childFrames()[1]->GetWindowText(), std::string("Quilox2:1"));
        QCOMPARE(childFrames()[2]->GetWindowText(), std::string("Quilox2:2"));
        QCOMPARE(win32::timerPeriodBalance(1), 3);

        // 50 ms timers: a few ticks each within half a second, all with id 0.
        QTRY_VERIFY_WITH_TIMEOUT(ticksOf(views()[0]) >= 3 && ticksOf(views()[1]) >= 3 && ticksOf(third) >= 3, 3000);
        for (CQuillonView* view : views())
            QCOMPARE(tick_ids_[view->GetSafeHwnd()], std::set<WPARAM>{0});

        // Closing one window of two leaves the document and its other view.
        CDocument* doc = third->GetDocument();
        childFrames()[2]->GetWidget()->close(); // the window's close button
        QCOMPARE(childFrames().size(), size_t{2});
        QCOMPARE(doc->GetViews().size(), size_t{1});
        QCOMPARE(childFrames()[1]->GetWindowText(), std::string("Quilox2"));
        QCOMPARE(win32::timerPeriodBalance(1), 2);
    }

    void windowCommandsArrangeTheChildren()
    {
        command(ID_FILE_NEW);
        QMdiArea* area = mainFrame()->GetMdiArea();
        QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(subs.size(), 2);
        command(ID_WINDOW_TILE_HORZ);
        QVERIFY(!subs[0]->geometry().intersects(subs[1]->geometry()));
        command(ID_WINDOW_CASCADE);
        QVERIFY(subs[0]->geometry().intersects(subs[1]->geometry()));
        QVERIFY(subs[0]->geometry().topLeft() != subs[1]->geometry().topLeft());

        // Arrange Icons lines the minimised windows up along the bottom.
        subs[0]->showMinimized();
        subs[1]->showMinimized();
        command(ID_WINDOW_ARRANGE);
        int bottom = area->viewport()->height();
        QCOMPARE(subs[0]->geometry().bottom() + 1, bottom);
        QCOMPARE(subs[1]->geometry().bottom() + 1, bottom);
        QVERIFY(subs[0]->geometry().right() < subs[1]->geometry().left());

        // Next and previous window.
        subs[0]->showNormal();
        subs[1]->showNormal();
        mainFrame()->MDIActivate(childFrames()[0]);
        QCOMPARE(mainFrame()->MDIGetActive(), childFrames()[0]);
        mainFrame()->MDINext();
        QCOMPARE(mainFrame()->MDIGetActive(), childFrames()[1]);
        mainFrame()->MDIPrev();
        QCOMPARE(mainFrame()->MDIGetActive(), childFrames()[0]);
    }

    void tickArrivesWhileTheAboutBoxIsOpenAndEscapeClosesIt()
    {
        CQuillonView* view = views().front();
        bool seen = false;
        bool ticked = false;
        QString version_text;
        whenDialogOpens<QDialog>([&](QDialog* dialog) {
            seen = true;
            QCOMPARE(dialog->windowTitle(), QString("About Quillon"));
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().startsWith("Quillon"))
                    version_text = label->text();
            int before = ticksOf(view);
            // Inside the dialog's own loop: the view keeps ticking.
            QTRY_VERIFY_WITH_TIMEOUT(ticksOf(view) > before + 1, 2000);
            ticked = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        command(ID_APP_ABOUT);
        QVERIFY(seen);
        QVERIFY(ticked);
        QCOMPARE(version_text, QString("Quillon Version 1.0"));
        QVERIFY(openDialog<QDialog>() == nullptr);
    }

    void aboutBoxClosesWithOk()
    {
        bool seen = false;
        whenDialogOpens<QDialog>([&](QDialog* dialog) {
            seen = true;
            QAbstractButton* ok = nullptr;
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                if (button->text() == "OK")
                    ok = button;
            QVERIFY(ok != nullptr);
            ok->click();
        });
        command(ID_APP_ABOUT);
        QVERIFY(seen);
        QVERIFY(openDialog<QDialog>() == nullptr);
    }

    void mouseMoveSetsTheSharedPosition()
    {
        command(ID_WINDOW_TILE_HORZ);
        CQuillonView* view = views().front();
        QWidget* widget = view->GetWidget();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        // Moves with no button held reach the view in its client coordinates.
        QTest::mouseMove(widget, QPoint(37, 21));
        QTRY_COMPARE(g_mouseX, 37.0f);
        QCOMPARE(g_mouseY, 21.0f);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 9), widget->mapToGlobal(QPointF(5, 9)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        QCOMPARE(g_mouseX, 5.0f);
        QCOMPARE(g_mouseY, 9.0f);
    }

    void viewDestroyedBeforeItsFirstTickBalancesTheTimerPeriod()
    {
        int before = win32::timerPeriodBalance(1);
        command(ID_FILE_NEW);
        CQuillonView* view = views().back();
        HWND hwnd = view->GetSafeHwnd();
        QCOMPARE(win32::timerPeriodBalance(1), before + 1);
        command(ID_FILE_CLOSE); // the new document is the active one
        QCOMPARE(ticks_[hwnd], 0);
        QVERIFY(!IsWindow(hwnd));
        QCOMPARE(win32::timerPeriodBalance(1), before);
    }

    void presentedFramesReachTheView()
    {
        CQuillonView* view = views().front();
        const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
        QVERIFY(win32::presentToWindow(view->GetSafeHwnd(), pixels, 2, 2, 8));
        QCOMPARE(view->GetPresentCount(), 1);
        QCOMPARE(view->GetPresentedFrame().size(), QSize(2, 2));
        QCOMPARE(view->GetPresentedFrame().pixel(1, 0), QColor(0, 255, 0).rgb());
        // Painted scaled to the whole client area.
        QImage shot = view->GetWidget()->grab().toImage();
        QCOMPARE(shot.pixelColor(1, 1), QColor(0, 0, 255));
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(255, 255, 255));
        // The handle follows the client size.
        view->GetWidget()->parentWidget()->resize(300, 200);
        RECT rect{};
        QVERIFY(GetClientRect(view->GetSafeHwnd(), &rect));
        QCOMPARE(rect.right, view->GetWidget()->width());
        QCOMPARE(rect.bottom, view->GetWidget()->height());
    }

    void saveWritesAnEmptyFile()
    {
        QString path = dir_.filePath("saved.qlx");
        whenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            chooseFile(dialog, path);
        });
        command(ID_FILE_SAVE); // untitled: asks for a name
        QVERIFY2(fileText(path).empty(), fileText(path).c_str());
        CDocument* doc = views().front()->GetDocument();
        QCOMPARE(doc->GetTitle(), std::string("saved.qlx"));
        QCOMPARE(childFrames().front()->GetWindowText(), std::string("saved.qlx"));

        // Saving again replaces whatever the file holds, without asking.
        writeFile(path, "left over");
        command(ID_FILE_SAVE);
        QVERIFY2(fileText(path).empty(), fileText(path).c_str());
    }

    void openOfAnyReadableFileGivesAnEmptyDocument()
    {
        QString path = dir_.filePath("picture.jpg");
        writeFile(path, QByteArray("\xFF\xD8 not really a document", 24));
        whenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            chooseFile(dialog, path);
        });
        command(ID_FILE_OPEN);
        QCOMPARE(childFrames().size(), size_t{2});
        CDocument* doc = views().back()->GetDocument();
        QCOMPARE(doc->GetTitle(), std::string("picture.jpg"));
        QCOMPARE(doc->GetPathName(), QFileInfo(path).absoluteFilePath().toStdString());
        // The file is left as it was.
        QCOMPARE(fileText(path), std::string("\xFF\xD8 not really a document", 24));

        // Opening it again brings the open document forward.
        QCOMPARE(theApp.OpenDocumentFile(path.toLocal8Bit().constData()), doc);
        QCOMPARE(childFrames().size(), size_t{2});
    }

    void commandLineFileOpensAsADocument()
    {
        QString path = dir_.filePath("from-command-line.txt");
        writeFile(path, "text");
        QVERIFY(start({path}));
        QCOMPARE(childFrames().size(), size_t{1});
        QCOMPARE(views().front()->GetDocument()->GetTitle(), std::string("from-command-line.txt"));
    }

    void commandLineFailuresEndTheStart()
    {
        // A file that cannot be read: the user is told, and the start fails.
        QString missing = dir_.filePath("missing.qlx");
        QString message;
        whenDialogOpens<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            QCOMPARE(box->windowTitle(), QString("Quillon"));
            box->accept();
        });
        QVERIFY(!start({missing}));
        QVERIFY(message.contains("missing.qlx"));
        QVERIFY(AfxGetMainWnd() == nullptr);

        QVERIFY(!start({"-no-such-switch"}));
        QVERIFY(AfxGetMainWnd() == nullptr);
    }

    void recentFilesSurviveARestart()
    {
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << dir_.filePath(QString("recent%1.qlx").arg(i));
            writeFile(paths.back(), "");
            QVERIFY(theApp.OpenDocumentFile(paths.back().toLocal8Bit().constData()) != nullptr);
        }
        stop();
        // Read back through the registry alone.
        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyA(HKEY_CURRENT_USER,
                             "Software\\Local AppWizard-Generated Applications\\Quillon\\Recent File List", &key),
                 ERROR_SUCCESS);
        char value[MAX_PATH] = {};
        DWORD size = sizeof value;
        QCOMPARE(RegQueryValueExA(key, "File1", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size),
                 ERROR_SUCCESS);
        RegCloseKey(key);
        QCOMPARE(QString(value), QFileInfo(paths[4]).absoluteFilePath());

        QVERIFY(start());
        // Four entries, newest first; the oldest fell off.
        std::vector<std::string> expected;
        for (int i = 4; i >= 1; --i)
            expected.push_back(QFileInfo(paths[i]).absoluteFilePath().toStdString());
        QCOMPARE(theApp.m_pRecentFileList->GetNames(), expected);

        // The File menu lists them in place of its "Recent File" item.
        QMenu* file_menu = mainWindow()->menuBar()->actions().front()->menu();
        emit file_menu->aboutToShow();
        QStringList recent;
        for (QAction* action : file_menu->actions())
            if (action->property("afxRecent").toBool())
                recent << action->text();
        QCOMPARE(recent.size(), 4);
        QCOMPARE(recent.front(), "&1 " + QFileInfo(paths[4]).absoluteFilePath());

        // Choosing one opens it.
        command(ID_FILE_MRU_FILE1 + 1);
        QCOMPARE(views().back()->GetDocument()->GetTitle(), std::string("recent3.qlx"));
    }

    void printingProducesOneEmptyPage()
    {
        QString pdf = dir_.filePath("print.pdf");
        QPrinter* printer = theApp.GetPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        command(ID_FILE_PRINT_DIRECT);
        std::string bytes = fileText(pdf);
        QVERIFY(bytes.rfind("%PDF", 0) == 0);
        QVERIFY(bytes.find("/Count 1") != std::string::npos);

        int pages = -1;
        whenDialogOpens<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            QVERIFY(widget != nullptr);
            QTRY_VERIFY(widget->pageCount() > 0);
            pages = widget->pageCount();
            preview->reject();
        });
        command(ID_FILE_PRINT_PREVIEW);
        QCOMPARE(pages, 1);

        // File Print asks first; cancelled, nothing is printed.
        QFile::remove(pdf);
        bool asked = false;
        whenDialogOpens<QPrintDialog>([&](QPrintDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        command(ID_FILE_PRINT);
        QVERIFY(asked);
        QVERIFY(!QFile::exists(pdf));
    }

    void recentFileThatVanishedLeavesTheList()
    {
        QString kept = dir_.filePath("kept.qlx");
        QString gone = dir_.filePath("gone.qlx");
        writeFile(kept, "");
        writeFile(gone, "");
        QVERIFY(theApp.OpenDocumentFile(kept.toLocal8Bit().constData()) != nullptr);
        QVERIFY(theApp.OpenDocumentFile(gone.toLocal8Bit().constData()) != nullptr);
        command(ID_FILE_CLOSE); // gone.qlx, the active document
        QFile::remove(gone);
        QString message;
        whenDialogOpens<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        command(ID_FILE_MRU_FILE1); // gone.qlx, the newest entry
        QVERIFY(message.contains("gone.qlx"));
        QCOMPARE(theApp.m_pRecentFileList->GetNames().front(), QFileInfo(kept).absoluteFilePath().toStdString());
    }

    void closingTheMainFrameEndsTheProgram_data()
    {
        QTest::addColumn<bool>("byCommand");
        QTest::newRow("File Exit") << true;
        QTest::newRow("window closed") << false;
    }

    void closingTheMainFrameEndsTheProgram()
    {
        QFETCH(bool, byCommand);
        command(ID_FILE_NEW);
        std::vector<HWND> handles;
        for (CQuillonView* view : views())
            handles.push_back(view->GetSafeHwnd());
        QPointer<QWidget> window = mainWindow();
        if (byCommand)
            command(ID_APP_EXIT);
        else
            window->close();
        QVERIFY(AfxGetMainWnd() == nullptr);
        QVERIFY(window.isNull() || !window->isVisible());
        for (HWND hwnd : handles)
            QVERIFY(!IsWindow(hwnd));
        QCOMPARE(win32::timerPeriodBalance(1), 0);
    }

    void frameWithoutItsBarsFailsToStart_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("trace");
        QTest::newRow("toolbar bitmap") << 0 << "Failed to create toolbar\n";
        QTest::newRow("indicator string") << 1 << "Failed to create status bar\n";
    }

    void frameWithoutItsBarsFailsToStart()
    {
        QFETCH(int, missing);
        QFETCH(QString, trace);
        stop();
        const AfxResourceTable* original = AfxGetResourceTable();
        AfxResourceTable broken = *original;
        if (missing == 0)
            broken.bitmaps.clear();
        else
            std::erase_if(broken.strings, [](const AfxStringResource& s) { return s.id == ID_INDICATOR_NUM; });
        AfxSetResourceTable(&broken);
        win32::ScopedTraceCapture capture;
        bool started = start();
        AfxSetResourceTable(original);
        QVERIFY(!started);
        QVERIFY(AfxGetMainWnd() == nullptr);
        QVERIFY(capture.text().find(trace.toStdString()) != std::string::npos);
        // Nothing of the half-made frame is left on screen.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!widget->isVisible() || qobject_cast<QMainWindow*>(widget) == nullptr);
    }

    void printSetupShowsThePageDialog()
    {
        bool seen = false;
        whenDialogOpens<QPageSetupDialog>([&](QPageSetupDialog* dialog) {
            seen = true;
            dialog->reject();
        });
        command(ID_FILE_PRINT_SETUP);
        QVERIFY(seen);
    }

    void versionAndBadSwitchesFromTheExecutable()
    {
        QProcess version;
        version.start(QUILLON_APP_PATH, {"--version"});
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.exitCode(), 0);
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Quillon Application 1.0.0.1"));

        QProcess bad;
        bad.start(QUILLON_APP_PATH, {"-frobnicate"});
        QVERIFY(bad.waitForFinished(10000));
        QCOMPARE(bad.exitCode(), 1);
        QVERIFY(bad.readAllStandardError().contains("unknown option \"-frobnicate\""));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir registry_dir;
    if (qEnvironmentVariableIsEmpty("QUILLON_REGISTRY"))
        qputenv("QUILLON_REGISTRY", registry_dir.filePath("registry.reg").toLocal8Bit());
    // A fresh registry for every run, so the recent-file list starts empty.
    QFile::remove(qEnvironmentVariable("QUILLON_REGISTRY"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QuillonAppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "quillon_test.moc"
