// Drives the real application object on the offscreen platform: start-up,
// windows and their timers, the bars and menus, documents, the recent-file
// list, printing, the About box and the command line.
#include "app/Quillon.h"

#include "app/MainFrm.h"
#include "app/QuillonDoc.h"
#include "app/QuillonView.h"
#include "app/frame_capture.h"
#include "platform/d3d9/device_testing.h"
#include "platform/win32/module.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace quillon;

namespace {

// Null when no main window exists, as after stop(). The helpers below assume there is one.
CMainFrame* mainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The Qt widget behind the frame, through which menus, bars and dialogs are found.
QMainWindow* mainWindow() { return qobject_cast<QMainWindow*>(mainFrame()->GetWidget()); }

std::vector<CMDIChildWnd*> childFrames() { return mainFrame()->GetChildFrames(); }

// One entry per child frame, in the same order. An entry is null when that frame's active view is
// not a CQuillonView.
std::vector<CQuillonView*> views()
{
    std::vector<CQuillonView*> out;
    for (CMDIChildWnd* frame : childFrames())
        out.push_back(dynamic_cast<CQuillonView*>(frame->GetActiveView()));
    return out;
}

// Titles keep their & markers, so a whole menu bar can be compared as one list.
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
    // Actions are matched by their afxCommand property. Actions marked afxRecentPlaceholder are
    // left out even when their id matches.
    QList<QAction*> out;
    for (QAction* action : mainWindow()->findChildren<QAction*>())
        if (action->property("afxCommand").isValid() && action->property("afxCommand").toUInt() == nID &&
            !action->property("afxRecentPlaceholder").toBool())
            out << action;
    return out;
}

// SendMessage runs the handler before returning, so a test can check the effect on its next line.
// A command that opens a dialog returns only after that dialog closes.
void command(UINT nID) { mainFrame()->SendMessage(WM_COMMAND, nID, 0); }

// The visible top-level dialog of the given kind, or null.
template <typename T>
T* openDialog()
{
    // Only visible widgets count, so a dialog that is closed but not yet deleted is not found.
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
    // Parented to the application, so it outlives the calling test function. It deletes itself
    // once it fires or gives up.
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, started] {
        if (T* dialog = openDialog<T>()) {
            // Stopped before the step runs, because the step may spin a loop of its own (the QTRY
            // macros) in which this timer would fire again.
            poll->deleteLater();
            poll->stop();
            step(dialog);
        } else if (started->elapsed() > 5000) {
            // After 5000 ms without a dialog of kind T, any visible dialog is rejected. The
            // command then returns, and the test fails on its own checks instead of hanging.
            poll->deleteLater();
            poll->stop();
            if (auto* any = openDialog<QDialog>())
                any->reject();
        }
    });
    // Polls every 20 ms. The first poll can only run once the next command's loop is spinning.
    poll->start(20);
}

// Types the path into the dialog's name field and accepts, as a user would.
void chooseFile(QFileDialog* dialog, const QString& path)
{
    // The name field is found by its object name. If it is absent, QVERIFY records the failure and
    // returns from this helper.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

std::string fileText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", which never equals the empty text the
    // save tests expect.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY returns from this helper only, so the caller carries on after the failure
    // is recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// [SECTION] The scene

void sizeView(CQuillonView* view, int width, int height) { QVERIFY(view->SetClientSize(width, height)); }

// Sends WM_TIMER with id 0 straight to the view. That is one NextFrame, as one tick of its own
// timer would give, without the 50 ms wait.
void tick(CQuillonView* view) { view->SendMessage(WM_TIMER, 0, 0); }

void moveMouse(CQuillonView* view, int x, int y)
{
    // The event is sent, not posted, so g_mouseX and g_mouseY are already set when this returns.
    QWidget* widget = view->GetWidget();
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// The view's last frame; written as a PNG too when QUILLON_TEST_FRAMES names
// a directory, for a person to look at.
CapturedFrame capture(CQuillonView* view, const char* name)
{
    CapturedFrame frame;
    // QVERIFY needs a function that returns void, hence the lambda. On failure the frame stays
    // empty, and the caller's checks fail next.
    [&] { QVERIFY(CaptureBackBuffer(view->m_scene.m_pDevice, frame)); }();
    const QString dir = qEnvironmentVariable("QUILLON_TEST_FRAMES");
    // The PNG is only for a person to inspect, so an error from WritePng is ignored.
    if (!dir.isEmpty()) {
        std::string error;
        WritePng(frame, QDir(dir).filePath(QString(name) + ".png").toStdString(), error);
    }
    return frame;
}

// The colours of the texture's top level, alpha aside.
std::set<std::uint32_t> texelColours(IDirect3DTexture9* texture)
{
    std::set<std::uint32_t> colours;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    // A null texture, or one that cannot be described or locked, gives an empty set, so every
    // membership test on it fails.
    if (texture == nullptr || FAILED(texture->GetLevelDesc(0, &desc)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return colours;
    // Pitch is in bytes, so the row start is found with a byte pointer before indexing 32-bit
    // texels. Alpha is masked off, to match frame pixels masked the same way.
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            colours.insert(
                reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
                0x00FFFFFFu);
    texture->UnlockRect(0);
    return colours;
}

std::uint32_t texelAtOrigin(IDirect3DTexture9* texture)
{
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0;
    // Only the first texel of the top level is read. 0 is returned when the texture is null or
    // cannot be locked.
    const std::uint32_t texel = *static_cast<const std::uint32_t*>(locked.pBits) & 0x00FFFFFFu;
    texture->UnlockRect(0);
    return texel;
}

// Where a point of the scene lands on the screen, through the frame's
// projection and the given view transform.
D3DXVECTOR3 onScreen(const D3DXVECTOR3& point, const D3DXMATRIX& view)
{
    // With D3DX's row vectors, lift * perspective * ortho applies the lift of -1 on z first, then
    // the narrow perspective, then the orthographic scale.
    D3DXMATRIX ortho, perspective, lift, projection, world;
    D3DXMatrixOrthoRH(&ortho, 2.0f, 2.0f, -1.0f, 1.0f);
    D3DXMatrixPerspectiveRH(&perspective, 0.002f, 0.002f, 0.001f, 10.0f);
    D3DXMatrixTranslation(&lift, 0.0f, 0.0f, -1.0f);
    projection = lift * perspective * ortho;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 out;
    // The result is in pixels of g_viewport, which holds the size of the view set up most
    // recently.
    D3DXVec3Project(&out, &point, &g_viewport, &projection, &view, &world);
    return out;
}

// The view transform of the diamonds at an angle, and of the ring and the
// small diamond.
D3DXMATRIX diamondView(float angle)
{
    D3DXMATRIX offset, spin;
    // spin * offset turns the point about the y axis first, then moves it by -0.2 on every axis.
    D3DXMatrixTranslation(&offset, -0.2f, -0.2f, -0.2f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixRotationAxis(&spin, &up, angle);
    return spin * offset;
}

D3DXMATRIX ringView(float angle)
{
    D3DXMATRIX shift;
    // The ring is shifted a further -0.5 on every axis before the diamonds' transform is applied.
    D3DXMatrixTranslation(&shift, -0.5f, -0.5f, -0.5f);
    return shift * diamondView(angle);
}

// A point a quarter of the way from the centre of the large diamond to its
// right-hand corner: inside its second triangle, drawn in the vertices' white.
QPoint insideDiamond(float angle)
{
    // The projected point is rounded to the nearest pixel, which is where the frame is read.
    const D3DXVECTOR3 at = onScreen(D3DXVECTOR3(0.275f, 0.0f, 0.0f), diamondView(angle));
    return QPoint(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
}

// How many of the ring's outer edges have a pixel of the colour at or next
// to their middle.
int ringEdgesOfColour(const CapturedFrame& frame, float angle, std::uint32_t colour)
{
    int found = 0;
    // Edges join points i and i + 1 for i from 0 to 96, 97 edges in all. Each step is 4 * 3.1415 /
    // 196 radians, so the last point lies near 1.98 pi. Callers ask for more than 30 of the 97.
    for (int i = 0; i + 1 < 98; ++i) {
        const double a = static_cast<double>(4 * i) * 3.1415 / 196.0,
                     b = static_cast<double>(4 * (i + 1)) * 3.1415 / 196.0;
        const D3DXVECTOR3 p =
            onScreen(D3DXVECTOR3(static_cast<float>(0.7 * std::cos(a)), static_cast<float>(0.7 * std::sin(a)), 0.0f),
                     ringView(angle));
        const D3DXVECTOR3 q =
            onScreen(D3DXVECTOR3(static_cast<float>(0.7 * std::cos(b)), static_cast<float>(0.7 * std::sin(b)), 0.0f),
                     ringView(angle));
        // The edge's midpoint on screen, rounded. The 3 x 3 search around it allows for the
        // one-pixel line being rasterised beside that point.
        const int mx = static_cast<int>(std::lround((p.x + q.x) / 2)),
                  my = static_cast<int>(std::lround((p.y + q.y) / 2));
        bool hit = false;
        for (int dy = -1; dy <= 1 && !hit; ++dy)
            for (int dx = -1; dx <= 1 && !hit; ++dx) {
                const int x = mx + dx, y = my + dy;
                // Neighbours outside the frame are skipped, because at() does no bounds check.
                hit = x >= 0 && y >= 0 && x < static_cast<int>(frame.width) && y < static_cast<int>(frame.height) &&
                      (frame.at(x, y) & 0x00FFFFFFu) == colour;
            }
        found += hit ? 1 : 0;
    }
    return found;
}

bool whiteNear(const CapturedFrame& frame, int cx, int cy, int reach)
{
    // Searches a (2 * reach + 1)-pixel square clipped to the frame. Only 0xFFFFFFFF, opaque white,
    // counts.
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
            if (x >= 0 && y >= 0 && x < static_cast<int>(frame.width) && y < static_cast<int>(frame.height) &&
                frame.at(x, y) == 0xFFFFFFFFu)
                return true;
    return false;
}

// The view's last frame and the scene's are the same, pixel for pixel, after
// as many frames.
void sameFrame(CQuillonView* view, const QuillonScene& scene, const char* name)
{
    // The present counts and angles are compared first, so a pixel difference points to the
    // drawing and not to frames out of step.
    QCOMPARE(d3d9PresentedFrames(scene.m_pDevice), d3d9PresentedFrames(view->m_scene.m_pDevice));
    QCOMPARE(scene.m_fAngle, view->m_scene.m_fAngle);
    const CapturedFrame through_view = capture(view, name);
    CapturedFrame windowless;
    QVERIFY(CaptureBackBuffer(scene.m_pDevice, windowless));
    QCOMPARE(windowless.width, through_view.width);
    QCOMPARE(windowless.height, through_view.height);
    // The index of the first pixel that differs, or the pixel count.
    const auto differs = std::mismatch(windowless.pixels.begin(), windowless.pixels.end(), through_view.pixels.begin());
    // Comparing an index instead of a bool puts the first differing pixel's position into the
    // failure message.
    QCOMPARE(differs.first - windowless.pixels.begin(), std::ptrdiff_t(windowless.pixels.size()));
}

// Puts Blocks.jpg aside (or replaces it) while it lives, and back after.
class BlocksFileSwap {
public:
    explicit BlocksFileSwap(const QByteArray* replacement)
    {
        // The zeroed 260-byte buffer is given a size of 259, so the path stays terminated. Its
        // directory is where the scene looks for Blocks.jpg.
        char path[260] = {};
        GetModuleFileNameA(nullptr, path, 259);
        file_ = QFileInfo(QString::fromLocal8Bit(path)).dir().filePath(QStringLiteral("Blocks.jpg"));
        aside_ = file_ + QStringLiteral(".aside");
        // Any .aside left from an earlier run is removed first, because QFile::rename does not
        // overwrite.
        QFile::remove(aside_);
        // moved_ records whether there was a file to put back. A replacement is written whether or
        // not the rename worked.
        moved_ = QFile::rename(file_, aside_);
        if (replacement != nullptr) {
            QFile out(file_);
            if (out.open(QIODevice::WriteOnly))
                out.write(*replacement);
        }
    }
    ~BlocksFileSwap()
    {
        // The replacement is removed before the original is renamed back, again because rename
        // does not overwrite.
        QFile::remove(file_);
        if (moved_)
            QFile::rename(aside_, file_);
    }
    bool moved() const { return moved_; }

private:
    QString file_;
    QString aside_;
    bool moved_ = false;
};

} // namespace

class QuillonAppTest : public QObject {
    Q_OBJECT

private:
    // Counts WM_TIMER per window handle, with the timer ids seen.
    std::map<HWND, int> ticks_;
    std::map<HWND, std::set<WPARAM>> tickIds_;
    // Holds the files the tests write. It is removed when the test object goes.
    QTemporaryDir dir_;
    // True from a start until the matching stop.
    bool started_ = false;

    // The program path is prepended as argv[0]. The byte arrays stay alive for the whole call
    // because argv points into them.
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
        // Set even when the start fails, so the next start or cleanup still calls AfxWinStop.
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
        // A window that never ticked reads 0, and no map entry is created.
        auto it = ticks_.find(wnd->GetSafeHwnd());
        return it != ticks_.end() ? it->second : 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The hook sees the window after its handler ran; count by handle.
        AfxSetMessageHook([this](CWnd* wnd, UINT message, WPARAM wParam, LPARAM) {
            // Installed once for the whole run. Only WM_TIMER with a known window counts, and the
            // id is kept so a test can check that every view ticks on id 0.
            if (message == WM_TIMER && wnd != nullptr) {
                ++ticks_[wnd->GetSafeHwnd()];
                tickIds_[wnd->GetSafeHwnd()].insert(wParam);
            }
        });
    }

    void init()
    {
        // Cleared before the start, so ticks during start-up belong to this test.
        ticks_.clear();
        tickIds_.clear();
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
        // The first untitled document is number 1. The main frame's caption joins the program's
        // name and the title with " - ".
        QCOMPARE(view->GetDocument()->GetTitle(), std::string("Quilox1"));
        QCOMPARE(childFrames().front()->GetWindowText(), std::string("Quilox1"));
        QCOMPARE(mainFrame()->GetWindowText(), std::string("Quillon - Quilox1"));
        // The fields the view sets itself before its first tick.
        QVERIFY(view->m_scene.m_pD3D == nullptr);
        QVERIFY(view->m_scene.m_pDevice == nullptr);
        // Its handle is registered with the client size of its widget.
        RECT rect{};
        QVERIFY(GetClientRect(view->GetSafeHwnd(), &rect));
        QCOMPARE(rect.right, view->GetWidget()->width());
        QCOMPARE(rect.bottom, view->GetWidget()->height());
        // One view is open, so one 1 ms period has begun.
        QCOMPARE(win32::timerPeriodBalance(1), 1);
    }

    void menuFollowsTheOpenDocument()
    {
        const QStringList document_menu = {"&File", "&Edit", "&View", "&Window", "&Help"};
        const QStringList frame_menu = {"&File", "&View", "&Help"};
        // With a document open, the frame shows the template's IDR_QUILLOTYPE menu, which adds
        // Edit and Window. With none open it falls back to IDR_MAINFRAME.
        QCOMPARE(mainFrame()->GetMenuResourceShown(), UINT{IDR_QUILLOTYPE});
        QCOMPARE(menuTitles(), document_menu);

        command(ID_FILE_CLOSE);
        QVERIFY(childFrames().empty());
        QCOMPARE(mainFrame()->GetMenuResourceShown(), UINT{IDR_MAINFRAME});
        QCOMPARE(menuTitles(), frame_menu);
        QCOMPARE(mainFrame()->GetWindowText(), std::string("Quillon"));

        command(ID_FILE_NEW);
        QCOMPARE(menuTitles(), document_menu);
        // Untitled numbers keep counting within a run, so the closed Quilox1 is not reused.
        QCOMPARE(views().front()->GetDocument()->GetTitle(), std::string("Quilox2"));
    }

    void toolbarAndStatusBarFollowTheResources()
    {
        auto* toolbar = dynamic_cast<CToolBar*>(mainFrame()->GetControlBar(ID_VIEW_TOOLBAR));
        QVERIFY(toolbar != nullptr);
        // Zeros are separators: 11 slots hold 8 buttons.
        const std::vector<UINT> buttons = {
            ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_FILE_PRINT,
            0,           ID_APP_ABOUT};
        QCOMPARE(toolbar->GetButtonIds(), buttons);
        // Tool tips are the second half of each command's string.
        const char* tips[] = {"New",   "Open",  "Save",  nullptr, "Cut",  "Copy",
                              "Paste", nullptr, "Print", nullptr, "About"};
        // Separator slots have no tip and are skipped. Each button's icon has the strip's button
        // size.
        for (int i = 0; i < 11; ++i) {
            QAction* action = toolbar->GetButtonAction(i);
            if (tips[i] != nullptr) {
                QCOMPARE(action->toolTip(), QString(tips[i]));
                QCOMPARE(action->icon().availableSizes().value(0), QSize(16, 15));
            }
        }
        auto* qtoolbar = qobject_cast<QToolBar*>(toolbar->GetWidget());
        QCOMPARE(mainWindow()->toolBarArea(qtoolbar), Qt::TopToolBarArea);
        // CBRS_ALIGN_ANY on both the bar and the frame, as OnCreate sets, shows as every area
        // allowed, and the bar movable and floatable.
        QCOMPARE(qtoolbar->allowedAreas(), Qt::AllToolBarAreas);
        QVERIFY(qtoolbar->isMovable());
        QVERIFY(qtoolbar->isFloatable());

        auto* status = dynamic_cast<CStatusBar*>(mainFrame()->GetControlBar(ID_VIEW_STATUS_BAR));
        QVERIFY(status != nullptr);
        QCOMPARE(mainWindow()->statusBar(), qobject_cast<QStatusBar*>(status->GetWidget()));
        const std::vector<UINT> panes = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        const char* texts[] = {"Ready", "CAP", "NUM", "SCRL"};
        // Four panes, matching the main frame's indicators array.
        QCOMPARE(status->GetCount(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(status->GetItemID(i), panes[static_cast<size_t>(i)]);
            QCOMPARE(status->GetPaneText(i), std::string(texts[i]));
        }
        // Caps Lock pressed: its indicator lights up, and goes out again.
        QVERIFY(!status->IsPaneEnabled(1));
        // Key presses go to the view's widget, inside the main window.
        QWidget* focus = views().front()->GetWidget();
        QTest::keyClick(focus, Qt::Key_CapsLock);
        QVERIFY(status->IsPaneEnabled(1));
        // Only pane 1, Caps Lock, lights up. Num Lock's pane 2 stays off.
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
        // showStatusText sends the status-tip event a menu sends on hover, and its text lands in
        // pane 0.
        save_item->showStatusText(mainWindow()->menuBar());
        QCOMPARE(status->GetPaneText(0), std::string("Save the active document"));
        // An empty status tip, as sent when the pointer leaves, puts pane 0 back to Ready.
        QStatusTipEvent leave{QString()};
        QCoreApplication::sendEvent(mainWindow()->menuBar(), &leave);
        QCOMPARE(status->GetPaneText(0), std::string("Ready"));

        // A toolbar button shows its prompt while the pointer is over it.
        auto* toolbar = dynamic_cast<CToolBar*>(mainFrame()->GetControlBar(ID_VIEW_TOOLBAR));
        // Slot 1 is the Open button.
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
        // Each command toggles its bar. The checkable menu item's check follows the bar, off when
        // hidden and on again when shown.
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
            // Given a handler-info pointer, OnCmdMsg only looks a handler up and does not run it.
            // FALSE means the frame's routing found none.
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
        // Cut has a shortcut object, but activating it reaches no handler, so the window count
        // stays 1.
        QVERIFY(shortcut(ID_EDIT_CUT) != nullptr);
        QCOMPARE(shortcut(ID_FILE_NEW)->key(), QKeySequence(Qt::CTRL | Qt::Key_N));
        // Emitting activated stands in for the key press, without depending on keyboard focus.
        emit shortcut(ID_EDIT_CUT)->activated();
        QCOMPARE(childFrames().size(), size_t{1});
        emit shortcut(ID_FILE_NEW)->activated();
        QCOMPARE(childFrames().size(), size_t{2});
    }

    void newDocumentAndNewWindowTickOnTheirOwnTimers()
    {
        command(ID_FILE_NEW);
        QCOMPARE(childFrames().size(), size_t{2});
        // New always makes a separate document, not a second view of the first one.
        QCOMPARE(views()[1]->GetDocument()->GetTitle(), std::string("Quilox2"));
        QVERIFY(views()[0]->GetDocument() != views()[1]->GetDocument());

        // A second window on the active document (the newest one).
        mainFrame()->MDIActivate(childFrames()[1]);
        // Window New opens another view of the active document.
        command(ID_WINDOW_NEW);
        QCOMPARE(childFrames().size(), size_t{3});
        CQuillonView* third = views()[2];
        QCOMPARE(third->GetDocument(), views()[1]->GetDocument());
        // With two windows on one document, the frame captions gain :1 and :2.
        QCOMPARE(childFrames()[1]->GetWindowText(), std::string("Quilox2:1"));
        QCOMPARE(childFrames()[2]->GetWindowText(), std::string("Quilox2:2"));
        // Three views, so three 1 ms periods have begun.
        QCOMPARE(win32::timerPeriodBalance(1), 3);

        // 50 ms timers: a few ticks each within half a second, all with id 0.
        QTRY_VERIFY_WITH_TIMEOUT(ticksOf(views()[0]) >= 3 && ticksOf(views()[1]) >= 3 && ticksOf(third) >= 3, 3000);
        // Every view ticks on id 0, as OnCreate sets. The 3000 ms wait above is far beyond the 150
        // ms that three 50 ms ticks take.
        for (CQuillonView* view : views())
            QCOMPARE(tickIds_[view->GetSafeHwnd()], std::set<WPARAM>{0});

        // Closing one window of two leaves the document and its other view.
        CDocument* doc = third->GetDocument();
        childFrames()[2]->GetWidget()->close(); // the window's close button
        QCOMPARE(childFrames().size(), size_t{2});
        // The document keeps its one remaining view, and its caption drops the :1 suffix.
        QCOMPARE(doc->GetViews().size(), size_t{1});
        QCOMPARE(childFrames()[1]->GetWindowText(), std::string("Quilox2"));
        // The closed view's OnDestroy ended its period.
        QCOMPARE(win32::timerPeriodBalance(1), 2);
    }

    void windowCommandsArrangeTheChildren()
    {
        command(ID_FILE_NEW);
        QMdiArea* area = mainFrame()->GetMdiArea();
        QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(subs.size(), 2);
        command(ID_WINDOW_TILE_HORZ);
        // Tiled, the two windows do not overlap. Cascaded, they overlap with offset corners.
        QVERIFY(!subs[0]->geometry().intersects(subs[1]->geometry()));
        command(ID_WINDOW_CASCADE);
        QVERIFY(subs[0]->geometry().intersects(subs[1]->geometry()));
        QVERIFY(subs[0]->geometry().topLeft() != subs[1]->geometry().topLeft());

        // Arrange Icons lines the minimised windows up along the bottom.
        subs[0]->showMinimized();
        subs[1]->showMinimized();
        command(ID_WINDOW_ARRANGE);
        // bottom() is inclusive, hence the + 1. Minimised windows sit on the viewport's bottom
        // edge, side by side in creation order.
        int bottom = area->viewport()->height();
        QCOMPARE(subs[0]->geometry().bottom() + 1, bottom);
        QCOMPARE(subs[1]->geometry().bottom() + 1, bottom);
        QVERIFY(subs[0]->geometry().right() < subs[1]->geometry().left());

        // Next and previous window.
        subs[0]->showNormal();
        subs[1]->showNormal();
        // Activation is set first so that next and previous start from a known window. With two
        // windows, next goes to the other one and previous comes back.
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
        // The step runs inside the About box's modal loop, which the command below starts. The
        // command returns only after the box closes.
        whenDialogOpens<QDialog>([&](QDialog* dialog) {
            seen = true;
            QCOMPARE(dialog->windowTitle(), QString("About Quillon"));
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().startsWith("Quillon"))
                    version_text = label->text();
            // The count is read inside the loop, so the wait needs timer ticks delivered there,
            // not ones from before the box.
            int before = ticksOf(view);
            // Inside the dialog's own loop: the view keeps ticking.
            QTRY_VERIFY_WITH_TIMEOUT(ticksOf(view) > before + 1, 2000);
            ticked = true;
            // Escape rejects the dialog, which ends DoModal in OnAppAbout.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        command(ID_APP_ABOUT);
        // A failed check inside the step returns from the lambda early, leaving these flags false.
        QVERIFY(seen);
        QVERIFY(ticked);
        // The text comes from the About box's label whose text begins with "Quillon".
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
            // click() emits the button's clicked signal, as a mouse click would, and OK accepts
            // the dialog.
            ok->click();
        });
        command(ID_APP_ABOUT);
        QVERIFY(seen);
        QVERIFY(openDialog<QDialog>() == nullptr);
    }

    void mouseMoveSetsTheSharedPosition()
    {
        // Tiling lays the windows out before waiting for the main window to be exposed, so that
        // QTest::mouseMove can reach the view.
        command(ID_WINDOW_TILE_HORZ);
        CQuillonView* view = views().front();
        QWidget* widget = view->GetWidget();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        // Moves with no button held reach the view in its client coordinates.
        QTest::mouseMove(widget, QPoint(37, 21));
        // QTRY waits because that move arrives through the event queue. The sendEvent below is
        // handled at once, so plain QCOMPARE is enough.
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
        // Measured against the balance at the start, which already counts the start-up view.
        int before = win32::timerPeriodBalance(1);
        command(ID_FILE_NEW);
        CQuillonView* view = views().back();
        HWND hwnd = view->GetSafeHwnd();
        QCOMPARE(win32::timerPeriodBalance(1), before + 1);
        command(ID_FILE_CLOSE); // the new document is the active one
        // The view never ticked, yet its period began in OnCreate and ended in OnDestroy, and its
        // handle is gone.
        QCOMPARE(ticks_[hwnd], 0);
        QVERIFY(!IsWindow(hwnd));
        QCOMPARE(win32::timerPeriodBalance(1), before);
    }

    void presentedFramesReachTheView()
    {
        CQuillonView* view = views().front();
        const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
        // A hand-made 2 x 2 frame is presented straight to the view's handle, with no device.
        // Pixel (1, 0), 0xFF00FF00, reads back as green.
        QVERIFY(win32::presentToWindow(view->GetSafeHwnd(), pixels, 2, 2, 8));
        QCOMPARE(view->GetPresentCount(), 1);
        QCOMPARE(view->GetPresentedFrame().size(), QSize(2, 2));
        QCOMPARE(view->GetPresentedFrame().pixel(1, 0), QColor(0, 255, 0).rgb());
        // Painted scaled to the whole client area.
        QImage shot = view->GetWidget()->grab().toImage();
        // Near each corner the grab shows that corner's pixel: 0xFF0000FF (blue) at the top left
        // and 0xFFFFFFFF (white) at the bottom right.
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
        // The document stores nothing, so the file is empty. On failure, its text is printed.
        QVERIFY2(fileText(path).empty(), fileText(path).c_str());
        CDocument* doc = views().front()->GetDocument();
        // Saving renames the document and its window after the file.
        QCOMPARE(doc->GetTitle(), std::string("saved.qlx"));
        QCOMPARE(childFrames().front()->GetWindowText(), std::string("saved.qlx"));

        // Saving again replaces whatever the file holds, without asking.
        writeFile(path, "left over");
        // No dialog step is queued, so the save goes to the known path without asking, and its
        // empty contents replace "left over".
        command(ID_FILE_SAVE);
        QVERIFY2(fileText(path).empty(), fileText(path).c_str());
    }

    void openOfAnyReadableFileGivesAnEmptyDocument()
    {
        QString path = dir_.filePath("picture.jpg");
        // The length is passed explicitly. The content is not a document, and it opens anyway
        // because the document loads nothing.
        writeFile(path, QByteArray("\xFF\xD8 not really a document", 24));
        whenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            chooseFile(dialog, path);
        });
        command(ID_FILE_OPEN);
        QCOMPARE(childFrames().size(), size_t{2});
        CDocument* doc = views().back()->GetDocument();
        QCOMPARE(doc->GetTitle(), std::string("picture.jpg"));
        // GetPathName holds the absolute path.
        QCOMPARE(doc->GetPathName(), QFileInfo(path).absoluteFilePath().toStdString());
        // The file is left as it was.
        QCOMPARE(fileText(path), std::string("\xFF\xD8 not really a document", 24));

        // Opening it again brings the open document forward.
        QCOMPARE(theApp.OpenDocumentFile(path.toLocal8Bit().constData()), doc);
        // OpenDocumentFile on a path already open returns that same document and opens no new
        // window.
        QCOMPARE(childFrames().size(), size_t{2});
    }

    void commandLineFileOpensAsADocument()
    {
        QString path = dir_.filePath("from-command-line.txt");
        writeFile(path, "text");
        // start() restarts with the path as argv[1]. The file opens in place of an untitled
        // document, so there is still one window.
        QVERIFY(start({path}));
        QCOMPARE(childFrames().size(), size_t{1});
        QCOMPARE(views().front()->GetDocument()->GetTitle(), std::string("from-command-line.txt"));
    }

    void commandLineFailuresEndTheStart()
    {
        // A file that cannot be read: the user is told, and the start fails.
        QString missing = dir_.filePath("missing.qlx");
        QString message;
        // The box comes up during start-up, while the file is opened. After it is accepted,
        // start() reports failure and no main window is left.
        whenDialogOpens<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            QCOMPARE(box->windowTitle(), QString("Quillon"));
            box->accept();
        });
        QVERIFY(!start({missing}));
        QVERIFY(message.contains("missing.qlx"));
        QVERIFY(AfxGetMainWnd() == nullptr);

        // An unknown switch also fails the start, with no box to answer.
        QVERIFY(!start({"-no-such-switch"}));
        QVERIFY(AfxGetMainWnd() == nullptr);
    }

    void recentFilesSurviveARestart()
    {
        QStringList paths;
        // Five files are opened in turn. The list keeps four, so recent0 falls off.
        for (int i = 0; i < 5; ++i) {
            paths << dir_.filePath(QString("recent%1.qlx").arg(i));
            writeFile(paths.back(), "");
            QVERIFY(theApp.OpenDocumentFile(paths.back().toLocal8Bit().constData()) != nullptr);
        }
        // Stopping writes the list to the registry that main points QUILLON_REGISTRY at.
        stop();
        // Read back through the registry alone.
        HKEY key = nullptr;
        // The path joins InitInstance's registry key, the application's name and Recent File List.
        // File1 is the newest entry.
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
        // Read back after the restart: four names, newest first, recent4 down to recent1.
        QCOMPARE(theApp.m_pRecentFileList->GetNames(), expected);

        // The File menu lists them in place of its "Recent File" item.
        QMenu* file_menu = mainWindow()->menuBar()->actions().front()->menu();
        // Emitting aboutToShow makes the menu fill in its recent entries, as opening it would.
        emit file_menu->aboutToShow();
        QStringList recent;
        for (QAction* action : file_menu->actions())
            if (action->property("afxRecent").toBool())
                recent << action->text();
        QCOMPARE(recent.size(), 4);
        // Each entry carries a mnemonic number, &1 for the newest.
        QCOMPARE(recent.front(), "&1 " + QFileInfo(paths[4]).absoluteFilePath());

        // Choosing one opens it.
        command(ID_FILE_MRU_FILE1 + 1);
        // ID_FILE_MRU_FILE1 + 1 is the second entry, recent3.
        QCOMPARE(views().back()->GetDocument()->GetTitle(), std::string("recent3.qlx"));
    }

    void printingProducesOneEmptyPage()
    {
        QString pdf = dir_.filePath("print.pdf");
        QPrinter* printer = theApp.GetPrinter();
        // The application's printer is pointed at a PDF file, so Print Direct writes there without
        // a dialog.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        command(ID_FILE_PRINT_DIRECT);
        std::string bytes = fileText(pdf);
        // The output starts with %PDF, and /Count 1 in its page tree means one page.
        QVERIFY(bytes.rfind("%PDF", 0) == 0);
        QVERIFY(bytes.find("/Count 1") != std::string::npos);

        int pages = -1;
        whenDialogOpens<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            QVERIFY(widget != nullptr);
            // The preview lays out its pages after opening, hence QTRY.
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
        // The PDF was removed before the cancelled print, so its absence shows nothing was
        // printed.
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
        // Closed so that the recent-file command must open gone.qlx from disk after it is deleted.
        command(ID_FILE_CLOSE); // gone.qlx, the active document
        QFile::remove(gone);
        QString message;
        whenDialogOpens<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        // Opening a vanished recent file shows a box naming it and drops it from the list, leaving
        // kept.qlx first.
        command(ID_FILE_MRU_FILE1); // gone.qlx, the newest entry
        QVERIFY(message.contains("gone.qlx"));
        QCOMPARE(theApp.m_pRecentFileList->GetNames().front(), QFileInfo(kept).absoluteFilePath().toStdString());
    }

    void closingTheMainFrameEndsTheProgram_data()
    {
        // The test body runs once per row: by the Exit command, and by closing the window.
        QTest::addColumn<bool>("byCommand");
        QTest::newRow("File Exit") << true;
        QTest::newRow("window closed") << false;
    }

    void closingTheMainFrameEndsTheProgram()
    {
        QFETCH(bool, byCommand);
        command(ID_FILE_NEW);
        // Handles are kept because the view objects are gone after the close.
        std::vector<HWND> handles;
        for (CQuillonView* view : views())
            handles.push_back(view->GetSafeHwnd());
        QPointer<QWidget> window = mainWindow();
        if (byCommand)
            command(ID_APP_EXIT);
        else
            window->close();
        QVERIFY(AfxGetMainWnd() == nullptr);
        // The QPointer is null if the widget was deleted. Otherwise the widget must at least be
        // hidden.
        QVERIFY(window.isNull() || !window->isVisible());
        for (HWND hwnd : handles)
            QVERIFY(!IsWindow(hwnd));
        // Every view's period was ended on the way out.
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
        // The start runs with a damaged copy of the resource table. The original is restored
        // before any check can return early.
        const AfxResourceTable* original = AfxGetResourceTable();
        AfxResourceTable broken = *original;
        // Row 0 removes every bitmap, so LoadToolBar fails. Row 1 removes the NUM indicator's
        // string, so SetIndicators fails.
        if (missing == 0)
            broken.bitmaps.clear();
        else
            std::erase_if(broken.strings, [](const AfxStringResource& s) { return s.id == ID_INDICATOR_NUM; });
        AfxSetResourceTable(&broken);
        // Collects TRACE0 output while in scope, which catches OnCreate's messages.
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
        // The executable runs as a separate process, because --version and bad switches end the
        // program.
        version.start(QUILLON_APP_PATH, {"--version"});
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.exitCode(), 0);
        // The output is trimmed of its line ending before comparing.
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Quillon Application 1.0.0.1"));

        // The bad option is echoed as typed, one dash or two.
        for (const char* option : {"-frobnicate", "--bogus"}) {
            QProcess bad;
            bad.start(QUILLON_APP_PATH, {option});
            QVERIFY(bad.waitForFinished(10000));
            QCOMPARE(bad.exitCode(), 1);
            // The option is echoed inside double quotes exactly as given.
            QVERIFY(bad.readAllStandardError().contains(QByteArray("unknown option \"") + option + "\""));
        }
    }

    // [SECTION] The scene

    void firstFrameShowsTheScene()
    {
        CQuillonView* view = views().front();
        // Sized before the first tick, so the back buffer is 240 x 180.
        sizeView(view, 240, 180);
        // The mouse is placed before the tick, so the first frame draws the cursor square under
        // it.
        moveMouse(view, 40, 30);
        tick(view);
        QVERIFY(view->m_scene.m_pDevice != nullptr);
        QVERIFY(view->m_scene.m_pTexture != nullptr);
        // g_viewport takes the size of the view just set up.
        QCOMPARE(g_viewport.Width, 240u);
        QCOMPARE(g_viewport.Height, 180u);
        const CapturedFrame frame = capture(view, "first");
        QCOMPARE(frame.width, 240u);
        QCOMPARE(frame.height, 180u);

        // The clear colour where nothing is drawn.
        QCOMPARE(frame.at(239, 0), 0xFF00FF00u);
        // 0xFF00FF00 at three corners away from the shapes.
        QCOMPARE(frame.at(0, 179), 0xFF00FF00u);
        QCOMPARE(frame.at(239, 179), 0xFF00FF00u);
        // The cursor square's first corner lies exactly under the mouse; the
        // square is untextured on a view's first frame (its tip is thinner
        // than a pixel, so look a little way along it).
        D3DXMATRIX offset;
        // The cursor square uses the diamonds' -0.2 offset without the spin. Its first corner must
        // project within 0.01 pixel of the mouse.
        D3DXMatrixTranslation(&offset, -0.2f, -0.2f, -0.2f);
        const D3DXVECTOR3 tip = onScreen(D3DXVECTOR3(g_cursorQuad[0].x, g_cursorQuad[0].y, 0.0f), offset);
        QVERIFY(std::fabs(tip.x - 40.0f) < 0.01f && std::fabs(tip.y - 30.0f) < 0.01f);
        const D3DXVECTOR3 v1 = onScreen(D3DXVECTOR3(0.1f, -0.1f, 0.0f), offset);
        const D3DXVECTOR3 v2 = onScreen(D3DXVECTOR3(-0.1f, 0.1f, 0.0f), offset);
        // Three tenths of the way from the tip toward the midpoint of the square's neighbouring
        // corners, where it is wide enough to cover a pixel.
        const float along_x = tip.x + 0.3f * ((v1.x + v2.x) / 2 - tip.x);
        const float along_y = tip.y + 0.3f * ((v1.y + v2.y) / 2 - tip.y);
        QVERIFY(whiteNear(frame, static_cast<int>(std::lround(along_x)), static_cast<int>(std::lround(along_y)), 2));
        // Nothing white lies near (230, 170), far from the mouse, so the white found above belongs
        // to the cursor.
        QVERIFY(!whiteNear(frame, 230, 170, 6));
        // The large diamond wears the picture: a texel's colour exactly.
        const std::set<std::uint32_t> texels = texelColours(view->m_scene.m_pTexture);
        const QPoint inside = insideDiamond(0.0f);
        // The colour must be one of the texture's texels, and the next line rules out 0x00FF00,
        // the masked clear colour. After that, more than 30 of the ring's 97 edge midpoints must
        // carry the texel at (0, 0).
        QVERIFY(texels.count(frame.at(inside.x(), inside.y()) & 0x00FFFFFFu) == 1);
        QVERIFY((frame.at(inside.x(), inside.y()) & 0x00FFFFFFu) != 0x00FF00u);
        // The ring's lines take the texel at (0, 0).
        QVERIFY(ringEdgesOfColour(frame, 0.0f, texelAtOrigin(view->m_scene.m_pTexture)) > 30);
    }

    void laterFramesTurnAndTextureTheCursor()
    {
        CQuillonView* view = views().front();
        sizeView(view, 240, 180);
        moveMouse(view, 200, 150);
        // Each tick adds 0.01, so summing in float the same way allows an exact compare.
        float angle = 0.0f;
        for (int i = 0; i < 40; ++i) {
            tick(view);
            angle += 0.01f;
        }
        QCOMPARE(view->m_scene.m_fAngle, angle);
        const CapturedFrame frame = capture(view, "later");
        // The frame was drawn at the angle before the last step.
        const float drawn = angle - 0.01f;
        const std::set<std::uint32_t> texels = texelColours(view->m_scene.m_pTexture);
        const QPoint inside = insideDiamond(drawn);
        QVERIFY(texels.count(frame.at(inside.x(), inside.y()) & 0x00FFFFFFu) == 1);
        QVERIFY(ringEdgesOfColour(frame, drawn, texelAtOrigin(view->m_scene.m_pTexture)) > 30);
        // The texture is still bound when the cursor square is drawn: it is
        // no longer white.
        QVERIFY(!whiteNear(frame, 200, 150, 2));
        // One present per tick, 40 in all, through the view's single device.
        QCOMPARE(d3d9PresentedFrames(view->m_scene.m_pDevice), 40u);
    }

    void twoViewsShareTheViewportAndTheCursor()
    {
        CQuillonView* first = views().front();
        sizeView(first, 200, 150);
        tick(first);
        command(ID_FILE_NEW);
        CQuillonView* second = views().back();
        QVERIFY(second != first);
        sizeView(second, 120, 90);
        tick(second);
        // Each view owns a device of its own.
        QVERIFY(second->m_scene.m_pDevice != nullptr && second->m_scene.m_pDevice != first->m_scene.m_pDevice);
        // The latest set-up's size, used by both views from now on.
        QCOMPARE(g_viewport.Width, 120u);
        QCOMPARE(g_viewport.Height, 90u);
        moveMouse(second, 10, 20);
        // The cursor corner comes from the mouse globals and g_viewport, so ticking either view
        // with the same mouse gives the same corner.
        tick(first);
        const float corner_x = g_cursorQuad[0].x, corner_y = g_cursorQuad[0].y;
        tick(second);
        // Same mouse, same viewport, same transforms: the same corner.
        QCOMPARE(g_cursorQuad[0].x, corner_x);
        QCOMPARE(g_cursorQuad[0].y, corner_y);
        // The second corner is fixed at (0.1, -0.1), whatever the mouse does.
        QVERIFY(g_cursorQuad[1].x == 0.1f && g_cursorQuad[1].y == -0.1f);
    }

    void viewAndWindowlessSceneDrawTheSameFrames()
    {
        // The view adds only the window: a scene of the same size with no
        // window, the same picture and the same mouse draws the same pixels,
        // on the first frame (cursor untextured) and forty frames on.
        CQuillonView* view = views().front();
        sizeView(view, 240, 180);
        moveMouse(view, 40, 30);
        tick(view);
        // A scene with no window, given the same 240 x 180 size and the same directory for the
        // picture.
        QuillonScene alone;
        QCOMPARE(alone.InitScene(nullptr, 240, 180, ExecutableDirectory()), SceneSetUp::Done);
        QVERIFY(alone.m_pTexture != nullptr);
        alone.RenderFrame();
        // Compared after one frame each, with the cursor untextured, and again forty frames on.
        sameFrame(view, alone, "view-first");
        // 39 more frames on each side, in step, 40 in all.
        for (int i = 1; i < 40; ++i) {
            tick(view);
            alone.RenderFrame();
        }
        sameFrame(view, alone, "view-later");
    }

    void missingPictureShowsOneMessageAndKeepsTicking()
    {
        // Blocks.jpg is moved aside with nothing in its place for this scope. moved() must hold,
        // or the picture would still be there.
        BlocksFileSwap swap(nullptr);
        QVERIFY(swap.moved());
        CQuillonView* view = views().front();
        int boxes = 0;
        QString text, title;
        // The box opens inside the first tick's NextFrame. Timer ticks in its loop must not start
        // the set-up again, because m_bSetUpStarted is already set.
        whenDialogOpens<QMessageBox>([&](QMessageBox* box) {
            ++boxes;
            text = box->text();
            title = box->windowTitle();
            // Ticks go on inside the box's loop without a second set-up.
            const int before = ticksOf(view);
            QTRY_VERIFY(ticksOf(view) >= before + 3);
            box->accept();
        });
        // tick uses SendMessage, so it returns only after the box is accepted.
        tick(view);
        QCOMPARE(boxes, 1);
        QCOMPARE(text, QStringLiteral("Cannot open \"Blocks.jpg\"."));
        QCOMPARE(title, QStringLiteral("Quillon"));
        // Set-up got as far as the device and stopped: no texture and no view stack.
        QVERIFY(view->m_scene.m_pDevice != nullptr);
        QVERIFY(view->m_scene.m_pTexture == nullptr);
        QVERIFY(view->m_scene.m_pViewStack == nullptr);
        // Later frames draw what they can: the clear colour, and no box.
        tick(view);
        tick(view);
        QCOMPARE(boxes, 1);
        const CapturedFrame frame = capture(view, "missing");
        // Every pixel holds 0xFF00FF00.
        for (std::uint32_t pixel : frame.pixels)
            QCOMPARE(pixel, 0xFF00FF00u);
    }

    void unreadablePictureLeavesTheDiamondsUntextured()
    {
        // Junk bytes under the picture's name: the file opens, but it gives no texture.
        const QByteArray junk("not a picture at all");
        BlocksFileSwap swap(&junk);
        QVERIFY(swap.moved());
        CQuillonView* view = views().front();
        sizeView(view, 240, 180);
        tick(view);
        QVERIFY(view->m_scene.m_pDevice != nullptr);
        QVERIFY(view->m_scene.m_pTexture == nullptr);
        const CapturedFrame frame = capture(view, "untextured");
        const QPoint inside = insideDiamond(0.0f);
        // Without a texture, the diamond shows opaque white at that spot.
        QCOMPARE(frame.at(inside.x(), inside.y()), 0xFFFFFFFFu);
    }

    void manyFramesAndWindowsLeaveNothingBehind()
    {
        // Under the sanitizers a frame's or a window's leftovers show as leaks.
        CQuillonView* first = views().front();
        // 150 ticks of 0.01 bring the angle near 1.5. The range allows for float rounding.
        for (int frame = 0; frame < 150; ++frame)
            tick(first);
        QCOMPARE(first->m_scene.m_fAngle > 1.49f && first->m_scene.m_fAngle < 1.51f, true);
        // Each new view adds one live device by its third tick, and closing it removes that device
        // again.
        const UINT before = d3d9LiveDevices();
        for (int i = 0; i < 12; ++i) {
            command(ID_FILE_NEW);
            CQuillonView* view = views().back();
            for (int frame = 0; frame < 3; ++frame)
                tick(view);
            QCOMPARE(d3d9LiveDevices(), before + 1);
            command(ID_FILE_CLOSE);
        }
        QCOMPARE(d3d9LiveDevices(), before);
    }

    void snapshotOptionWritesThePicture()
    {
        const QString path = dir_.filePath("snapshot.png");
        QProcess run;
        // A separate process with 3 frames at 160 x 120. Exit code 0 means the PNG was written.
        run.start(QUILLON_APP_PATH, {"--snapshot", path, "--frames", "3", "--size", "160x120"});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        QImage picture(path);
        QCOMPARE(picture.size(), QSize(160, 120));
        // The corner pixel reads back as pure green.
        QCOMPARE(picture.pixelColor(159, 119), QColor(0, 255, 0));

        QProcess bad;
        // --frames without --snapshot is refused, and the message names --snapshot.
        bad.start(QUILLON_APP_PATH, {"--frames", "3"});
        QVERIFY(bad.waitForFinished(10000));
        QCOMPARE(bad.exitCode(), 1);
        QVERIFY(bad.readAllStandardError().contains("--snapshot"));
        QProcess unwritable;
        // The directory does not exist, so WritePng fails and the exit code is 1.
        unwritable.start(QUILLON_APP_PATH, {"--snapshot", dir_.filePath("no/such/dir/x.png")});
        QVERIFY(unwritable.waitForFinished(30000));
        QCOMPARE(unwritable.exitCode(), 1);

        // PNG bytes go only into a file named for them.
        QProcess jpeg;
        // A path that does not end in .png is refused before anything is written. X.PNG shows the
        // check ignores case.
        jpeg.start(QUILLON_APP_PATH, {"--snapshot", dir_.filePath("x.jpg")});
        QVERIFY(jpeg.waitForFinished(30000));
        QCOMPARE(jpeg.exitCode(), 1);
        QVERIFY(jpeg.readAllStandardError().contains("ending in .png"));
        QVERIFY(!QFile::exists(dir_.filePath("x.jpg")));
        QProcess upper_case;
        upper_case.start(QUILLON_APP_PATH, {"--snapshot", dir_.filePath("X.PNG")});
        QVERIFY(upper_case.waitForFinished(30000));
        QCOMPARE(upper_case.exitCode(), 0);
    }

    void snapshotReportsThePictureOnStandardError()
    {
        // Missing: said on standard error, no box to wait for, exit 1.
        {
            // With the picture missing, Snapshot returns false with a message instead of showing a
            // box, so the process ends within the wait and writes no file.
            BlocksFileSwap swap(nullptr);
            QVERIFY(swap.moved());
            QProcess run;
            run.start(QUILLON_APP_PATH, {"--snapshot", dir_.filePath("missing.png")});
            QVERIFY2(run.waitForFinished(30000), "the snapshot waits for a message box nobody can close");
            QCOMPARE(run.exitCode(), 1);
            QVERIFY(run.readAllStandardError().contains("Cannot open \"Blocks.jpg\"."));
            QVERIFY(!QFile::exists(dir_.filePath("missing.png")));
        }
        // Unreadable: said on standard error, and the frames are drawn as
        // the scene draws them, untextured.
        {
            // Bytes the loader cannot read as a picture, under the picture's name.
            const QByteArray png_bytes("\x89PNG\r\n\x1a\n not really");
            BlocksFileSwap swap(&png_bytes);
            QProcess run;
            run.start(QUILLON_APP_PATH, {"--snapshot", dir_.filePath("unread.png")});
            QVERIFY(run.waitForFinished(30000));
            // Exit 0: a picture that opens but cannot be read only gives a warning.
            QCOMPARE(run.exitCode(), 0);
            // The result is named, with what it means.
            QVERIFY(run.readAllStandardError().contains(
                "gives no texture (D3DXERR_INVALIDDATA: the data is not in a format the library reads"));
            // With no --size, the snapshot is 640 x 480.
            QCOMPARE(QImage(dir_.filePath("unread.png")).size(), QSize(640, 480));
        }
    }
};

int main(int argc, char** argv)
{
    // Set before QApplication exists, so Qt's offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir registry_dir;
    // A value given from outside is kept. Otherwise the registry file goes in this run's temporary
    // directory.
    if (qEnvironmentVariableIsEmpty("QUILLON_REGISTRY"))
        qputenv("QUILLON_REGISTRY", registry_dir.filePath("registry.reg").toLocal8Bit());
    // A fresh registry for every run, so the recent-file list starts empty.
    QFile::remove(qEnvironmentVariable("QUILLON_REGISTRY"));
    QApplication app(argc, argv);
    // Closing the last window must not quit, because the tests close and restart the main frame
    // many times in one process.
    QApplication::setQuitOnLastWindowClosed(false);
    QuillonAppTest test;
    // The QApplication already exists here, since start() and every dialog need one.
    return QTest::qExec(&test, argc, argv);
}

#include "quillon_test.moc"
