// The framework's own machinery, apart from any application: run-time
// classes, message maps and command routing, window creation and its
// abandonment, window timers in nested loops, the recent-file list and the
// command line.
#include "platform/mfc/afxwin.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <vector>

namespace {

// [SECTION] Fixtures

// Records the messages it handles; OnCreate answers what the test asks.
class CProbeWnd : public CWnd {
    DECLARE_DYNCREATE(CProbeWnd)
public:
    int m_nCreateResult = 0;
    std::vector<UINT> m_messages;
    std::vector<UINT_PTR> m_timerIds;
    bool* m_pPostNcDestroyed = nullptr;
    // Runs inside the first tick, to nest a loop there.
    std::function<void()> m_onFirstTick;

protected:
    // Its result decides creation: 0 keeps the window, and -1 (from the base or from
    // m_nCreateResult) makes Create fail. WM_CREATE is recorded first, so even a refused creation
    // leaves a trace.
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        m_messages.push_back(WM_CREATE);
        if (CWnd::OnCreate(lpcs) == -1)
            return -1;
        return m_nCreateResult;
    }
    afx_msg void OnDestroy()
    {
        m_messages.push_back(WM_DESTROY);
        CWnd::OnDestroy();
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        m_timerIds.push_back(nIDEvent);
        if (m_onFirstTick) {
            // The callback is moved out and cleared before it runs, because step() nests an event
            // loop in which later ticks re-enter OnTimer; with the member already empty, those
            // ticks only record their id and the callback runs once. The explicit nullptr is
            // needed because a moved-from std::function is not guaranteed to be empty.
            auto step = std::move(m_onFirstTick);
            m_onFirstTick = nullptr;
            step();
        }
    }
    // Only raises the caller's flag, so a test can see that the final clean-up ran, including
    // after an abandoned creation, when no WM_DESTROY arrives.
    void PostNcDestroy() override
    {
        if (m_pPostNcDestroyed != nullptr)
            *m_pPostNcDestroyed = true;
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CProbeWnd, CWnd)

// clang-format off
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
END_MESSAGE_MAP()
// clang-format on

// A chain of three command targets: base handlers, derived overrides, a
// range handler, a handler that declines, and state handlers.
class CBaseTarget : public CCmdTarget {
    DECLARE_DYNAMIC(CBaseTarget)
public:
    std::vector<std::string> m_calls;

protected:
    // Only the base maps id 100, so a lookup on a CDerivedTarget must walk up from the derived map
    // to reach this handler.
    afx_msg void OnBaseOnly() { m_calls.push_back("base only"); }
    // Also mapped to 101, but the derived map is searched first, so a CDerivedTarget never reaches
    // this one.
    afx_msg void OnShared() { m_calls.push_back("base shared"); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CBaseTarget, CCmdTarget)

// clang-format off
BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    ON_COMMAND(100, OnBaseOnly)
    ON_COMMAND(101, OnShared)
END_MESSAGE_MAP()
// clang-format on

class CDerivedTarget : public CBaseTarget {
    DECLARE_DYNCREATE(CDerivedTarget)
public:
    bool m_bAcceptEx = false;

protected:
    afx_msg void OnShared() { m_calls.push_back("derived shared"); }
    afx_msg void OnRange(UINT nID) { m_calls.push_back("range " + std::to_string(nID)); }
    // An ON_COMMAND_EX_RANGE handler returns whether it took the command: FALSE lets the route go
    // on, and OnCmdMsg then reports FALSE even though this ran and logged its id.
    afx_msg BOOL OnMaybe(UINT nID)
    {
        m_calls.push_back("maybe " + std::to_string(nID));
        return m_bAcceptEx ? TRUE : FALSE;
    }
    afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Declines to set a state. Id 201 still falls in the 200-209 command range, so the route ends
    // up enabled through the command handler.
    afx_msg void OnUpdateNotMine(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CDerivedTarget, CBaseTarget)

// clang-format off
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    ON_COMMAND(101, OnShared)
    ON_COMMAND_RANGE(200, 209, OnRange)
    ON_COMMAND_EX_RANGE(300, 301, OnMaybe)
    ON_UPDATE_COMMAND_UI(101, OnUpdateChecked)
    ON_UPDATE_COMMAND_UI(200, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(201, OnUpdateNotMine)
END_MESSAGE_MAP()
// clang-format on

CProbeWnd* createProbe(int create_result, bool* post_nc_destroyed)
{
    // Allocated on the heap because the caller owns the window and deletes it after Create and
    // DestroyWindow, whether creation succeeded or not.
    auto* wnd = new CProbeWnd;
    wnd->m_nCreateResult = create_result;
    wnd->m_pPostNcDestroyed = post_nc_destroyed;
    return wnd;
}

} // namespace

// QTest runs each private slot as its own case, in declaration order, and treats a failed QVERIFY
// or QCOMPARE as ending that slot.
class FrameworkTest : public QObject {
    Q_OBJECT

private slots:
    void runtimeClasses()
    {
        CDerivedTarget target;
        QVERIFY(target.IsKindOf(RUNTIME_CLASS(CDerivedTarget)));
        QVERIFY(target.IsKindOf(RUNTIME_CLASS(CBaseTarget)));
        QVERIFY(target.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
        // classCObject is reached directly rather than through RUNTIME_CLASS, and it must still be
        // found at the root of the chain.
        QVERIFY(target.IsKindOf(&CObject::classCObject));
        QVERIFY(!target.IsKindOf(RUNTIME_CLASS(CWnd)));
        QCOMPARE(QString(target.GetRuntimeClass()->m_lpszClassName), QString("CDerivedTarget"));

        // Only classes declared creatable are made by name.
        std::unique_ptr<CObject> made(RUNTIME_CLASS(CDerivedTarget)->CreateObject());
        QVERIFY(made != nullptr);
        QCOMPARE(made->GetRuntimeClass(), RUNTIME_CLASS(CDerivedTarget));
        quillon::win32::ScopedTraceCapture capture;
        // CBaseTarget uses DECLARE_DYNAMIC rather than DECLARE_DYNCREATE, so it cannot be made by
        // name; the failure returns null and writes the class name to the trace.
        QVERIFY(RUNTIME_CLASS(CBaseTarget)->CreateObject() == nullptr);
        QVERIFY(capture.text().find("CBaseTarget") != std::string::npos);
    }

    void diagnosticsGoToTheTrace()
    {
        CDerivedTarget target;
        quillon::win32::ScopedTraceCapture capture;
        // Dump writes to afxDump, which goes to the same captured trace as TRACE0 and TRACE, so a
        // single capture sees all three.
        target.Dump(afxDump);
        TRACE0("done\n");
        TRACE("%d windows\n", 3);
        ASSERT_VALID(&target);
        std::string text = capture.text();
        QVERIFY(text.find("a CDerivedTarget at $") != std::string::npos);
        QVERIFY(text.find("done\n3 windows\n") != std::string::npos);
    }

    void messageMapsFollowTheClassChain()
    {
        CDerivedTarget target;
        // A null handler-info pointer means "dispatch": the matching handler runs, and the result
        // is whether one took the command.
        auto run = [&](UINT nID) { return target.OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr) != FALSE; };
        QVERIFY(run(100)); // only the base maps it
        QVERIFY(run(101)); // the derived map wins
        QVERIFY(run(205)); // a range passes the id
        // 210 lies one past the 200-209 range, and nothing else maps it.
        QVERIFY(!run(210));
        QVERIFY(!run(300)); // declined: the route goes on
        target.m_bAcceptEx = true;
        QVERIFY(run(301));
        const std::vector<std::string> calls = {"base only", "derived shared", "range 205", "maybe 300", "maybe 301"};
        QCOMPARE(target.m_calls, calls);

        // Asking whether a handler exists runs nothing.
        target.m_calls.clear();
        // A non-null info switches OnCmdMsg to a query: it fills pTarget with the object that
        // would handle the id and calls nothing.
        AFX_CMDHANDLERINFO info;
        QVERIFY(target.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
        QCOMPARE(info.pTarget, static_cast<CCmdTarget*>(&target));
        QVERIFY(target.m_calls.empty());
    }

    void commandStatesComeFromTheRoute()
    {
        CDerivedTarget target;
        struct Case {
            UINT id;
            bool answered;
            bool enabled;
            int check;
        };
        // In the expected values, -1 for the check means no handler called SetCheck. Order does
        // not matter, because each case uses a fresh CCmdUI.
        const Case cases[] = {
            {101, true, true, 1},    // a state handler checks it
            {200, true, false, -1},  // a state handler disables it
            {201, true, true, -1},   // its state handler passes; the command handler enables it
            {100, true, true, -1},   // no state handler, but a command handler
            {999, false, false, -1}, // nobody handles it: disabled
        };
        // For 999, neither a state handler nor a command handler exists, so DoUpdate reports no
        // answer and the item is left disabled.
        for (const Case& c : cases) {
            CCmdUI ui;
            ui.m_nID = c.id;
            bool answered = ui.DoUpdate(&target, TRUE);
            QVERIFY2(answered == c.answered, qPrintable(QString::number(c.id)));
            QVERIFY2(ui.m_bEnabled == c.enabled, qPrintable(QString::number(c.id)));
            QCOMPARE(ui.m_nCheck, c.check);
        }
    }

    void creationHandlerDecidesWhetherTheWindowExists()
    {
        // Created: a handle with the widget's size, WM_DESTROY on destruction.
        bool destroyed = false;
        CProbeWnd* wnd = createProbe(0, &destroyed);
        // The RECT runs from (0,0) to (120,80), so the client rectangle read back must be 120 wide
        // and 80 high.
        QVERIFY(wnd->Create(nullptr, "probe", WS_CHILD, RECT{0, 0, 120, 80}, nullptr, 5));
        HWND hwnd = wnd->GetSafeHwnd();
        QVERIFY(IsWindow(hwnd));
        QCOMPARE(CWnd::FromHandle(hwnd), static_cast<CWnd*>(wnd));
        RECT rect{};
        QVERIFY(GetClientRect(hwnd, &rect));
        QCOMPARE(rect.right, 120);
        QCOMPARE(rect.bottom, 80);
        QVERIFY(wnd->DestroyWindow());
        QVERIFY(destroyed);
        QVERIFY(!IsWindow(hwnd));
        QCOMPARE(wnd->m_messages, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
        // The window no longer has a handle, so a second destroy finds nothing to do and returns
        // FALSE.
        QVERIFY(!wnd->DestroyWindow()); // once only
        delete wnd;

        // -1: abandoned, with its final clean-up but no destroy handler.
        bool abandoned_cleanup = false;
        CProbeWnd* refused = createProbe(-1, &abandoned_cleanup);
        // OnCreate returns -1, so Create fails: the widget and handle are gone, PostNcDestroy has
        // run, and only WM_CREATE was seen.
        QVERIFY(!refused->Create(nullptr, "refused", WS_CHILD, RECT{0, 0, 10, 10}, nullptr, 6));
        QVERIFY(abandoned_cleanup);
        QVERIFY(refused->GetWidget() == nullptr);
        QVERIFY(refused->GetSafeHwnd() == nullptr);
        QCOMPARE(refused->m_messages, (std::vector<UINT>{WM_CREATE}));
        delete refused;
    }

    void destroyingAParentDestroysItsChildrenAfterIt()
    {
        CProbeWnd parent;
        CProbeWnd child;
        QVERIFY(parent.Create(nullptr, "parent", WS_CHILD, RECT{0, 0, 50, 50}, nullptr, 1));
        QVERIFY(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 2));
        QCOMPARE(child.GetParent(), static_cast<CWnd*>(&parent));
        QCOMPARE(child.GetWidget()->parentWidget(), parent.GetWidget());
        std::vector<CWnd*> order;
        // The hook sees every message passed to every window, so it can record the order in which
        // WM_DESTROY reaches the parent and then the child.
        AfxSetMessageHook([&](CWnd* wnd, UINT message, WPARAM, LPARAM) {
            if (message == WM_DESTROY)
                order.push_back(wnd);
        });
        parent.DestroyWindow();
        // The hook is removed before order goes out of scope, since the lambda holds a reference
        // to it.
        AfxSetMessageHook(nullptr);
        QCOMPARE(order, (std::vector<CWnd*>{&parent, &child}));
        QVERIFY(child.GetWidget() == nullptr);
        QVERIFY(parent.GetChildren().empty());
    }

    void timersTickInsideNestedLoops()
    {
        CProbeWnd wnd;
        QVERIFY(wnd.Create(nullptr, "timer", WS_CHILD, RECT{0, 0, 10, 10}, nullptr, 1));
        // A non-zero return means the timer was set: id 7, firing every 10 ms.
        QVERIFY(wnd.SetTimer(7, 10, nullptr) != 0);
        // Setting the same id again restarts it rather than adding a second.
        QVERIFY(wnd.SetTimer(7, 10, nullptr) != 0);

        // The first tick opens a modal dialog; further ticks arrive inside
        // its loop, and the dialog closes once three have.
        size_t ticks_inside = 0;
        wnd.m_onFirstTick = [&] {
            QDialog dialog;
            QTimer poll;
            // at_open already counts the first tick, because the callback runs inside it. Only
            // ticks that arrive while the dialog's loop runs are counted.
            size_t at_open = wnd.m_timerIds.size();
            QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
                if (wnd.m_timerIds.size() >= at_open + 3) {
                    ticks_inside = wnd.m_timerIds.size() - at_open;
                    dialog.accept();
                }
            });
            poll.start(5);
            // The dialog is rejected after 3000 ms, so exec() ends even if no ticks arrive;
            // ticks_inside then stays 0, and the check below fails after its 5000 ms.
            QTimer::singleShot(3000, &dialog, &QDialog::reject);
            dialog.exec();
        };
        // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop spinning, which lets the first tick fire
        // and open the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(ticks_inside >= 3, 5000);
        // Every tick carried id 7, so setting id 7 twice did not create a second timer with
        // another id.
        for (UINT_PTR id : wnd.m_timerIds)
            QCOMPARE(id, UINT_PTR{7});

        // Killed: no more ticks.
        QVERIFY(wnd.KillTimer(7));
        // Killing an id that is no longer set returns FALSE.
        QVERIFY(!wnd.KillTimer(7));
        size_t after_kill = wnd.m_timerIds.size();
        // 60 ms is six periods of the killed 10 ms timer, so any surviving timer would have ticked
        // by now.
        QTest::qWait(60);
        QCOMPARE(wnd.m_timerIds.size(), after_kill);

        // A destroyed window's timers end with it.
        QVERIFY(wnd.SetTimer(8, 5, nullptr) != 0);
        wnd.DestroyWindow();
        QTest::qWait(40);
        // Timer 8 has a 5 ms period, so in 40 ms it would have fired several times had the
        // destroyed window kept it.
        QCOMPARE(wnd.m_timerIds.size(), after_kill);
    }

    void recentFileListKeepsTheNewestFirst()
    {
        // The list holds at most 3 names; the other two arguments are the section and the
        // entry-name pattern.
        CRecentFileList list(0, "Recent File List", "File%d", 3);
        for (const char* name : {"/a", "/b", "/c"})
            list.Add(name);
        QCOMPARE(list.GetNames(), (std::vector<std::string>{"/c", "/b", "/a"}));
        list.Add("/a"); // already listed: moves to the top
        QCOMPARE(list.GetNames(), (std::vector<std::string>{"/a", "/c", "/b"}));
        list.Add("/d"); // full: the oldest falls off
        QCOMPARE(list.GetNames(), (std::vector<std::string>{"/d", "/a", "/c"}));
        // The index counts from 0 at the newest name, so 1 removes "/a" from {"/d", "/a", "/c"}.
        list.Remove(1);
        QCOMPARE(list.GetNames(), (std::vector<std::string>{"/d", "/c"}));
        // An empty name is not added, so the size stays at 2.
        list.Add("");
        QCOMPARE(list.GetNames().size(), size_t{2});
    }

    void commandLineNamesTheShellCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("file");
        // This column is compared with the printer name, or with the bad option when the command
        // is FileBadOption.
        QTest::addColumn<QString>("extra");
        QTest::newRow("nothing") << QStringList{} << int(CCommandLineInfo::FileNew) << ""
                                 << "";
        QTest::newRow("a file") << QStringList{"doc.qlx"} << int(CCommandLineInfo::FileOpen) << "doc.qlx"
                                << "";
        QTest::newRow("print") << QStringList{"-p", "doc.qlx"} << int(CCommandLineInfo::FilePrint) << "doc.qlx"
                               << "";
        QTest::newRow("print to") << QStringList{"-pt", "doc.qlx", "laser"} << int(CCommandLineInfo::FilePrintTo)
                                  << "doc.qlx"
                                  << "laser";
        QTest::newRow("unregister") << QStringList{"--unregister"} << int(CCommandLineInfo::AppUnregister) << ""
                                    << "";
        // The first unknown option is named as it was typed.
        QTest::newRow("unknown") << QStringList{"doc.qlx", "--frob", "-x"} << int(CCommandLineInfo::FileBadOption)
                                 << "doc.qlx"
                                 << "--frob";
        QTest::newRow("unknown, one dash") << QStringList{"-frob"} << int(CCommandLineInfo::FileBadOption) << ""
                                           << "-frob";
    }

    void commandLineNamesTheShellCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, command);
        QFETCH(QString, file);
        QFETCH(QString, extra);
        CWinApp app("Probe");
        // The argument list is replaced outright; element 0 stands for the program name, and the
        // parser reads the words after it.
        app.m_arguments = {"probe"};
        for (const QString& arg : args)
            app.m_arguments.push_back(arg.toStdString());
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        QCOMPARE(info.m_nShellCommand, command);
        QCOMPARE(QString::fromStdString(info.m_strFileName), file);
        if (command == CCommandLineInfo::FileBadOption)
            QCOMPARE(QString::fromStdString(info.m_strBadOption), extra);
        else
            QCOMPARE(QString::fromStdString(info.m_strPrinterName), extra);
    }

    void stringFieldsSplitOnNewlines()
    {
        // The string has seven newline-separated fields, 0 to 6; index 7 lies past the last one
        // and comes back empty.
        const std::string doc = "\nQuilox\nQuilox\n\n\nQuillon.Document\nQuilox Document";
        const char* fields[] = {"", "Quilox", "Quilox", "", "", "Quillon.Document", "Quilox Document", ""};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(AfxExtractSubString(doc, i), std::string(fields[i]));
        QCOMPARE(AfxExtractSubString("Open an existing document\nOpen", 1), std::string("Open"));
        // With no newline there is only field 0, so index 1 is empty.
        QCOMPARE(AfxExtractSubString("Open this document", 1), std::string());
    }
};

int main(int argc, char** argv)
{
    // The offscreen platform lets windows and dialogs be created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here should touch the registry; if something does, not the user's.
    QTemporaryDir registry_dir;
    // QTemporaryDir deletes itself and the file inside it when main returns, so whatever is
    // written there does not outlive the run.
    qputenv("QUILLON_REGISTRY", registry_dir.filePath("registry.reg").toLocal8Bit());
    // The QApplication must exist before any slot creates a widget, a timer loop or a dialog.
    QApplication app(argc, argv);
    FrameworkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "framework_test.moc"
