// The event filter that turns a widget's events into window messages for
// the CWnd that owns the widget. Internal to the framework.
#pragma once

#include <win32/types.h>

#include <QEvent>
#include <QObject>

class CWnd;

// A tick of a window timer on its way to WM_TIMER. Ticks go through the
// posted-event queue so that they also reach a window whose previous tick
// is still running a nested loop (a message box in the timer handler): the
// toolkit never re-enters a timer's own event.
class AfxTimerTickEvent : public QEvent {
public:
    static QEvent::Type eventType();
    explicit AfxTimerTickEvent(UINT_PTR nIDEvent) : QEvent(eventType()), id(nIDEvent) {}
    UINT_PTR id;
};

class AfxWindowBridge : public QObject {
public:
    explicit AfxWindowBridge(CWnd* owner) : owner_(owner) {}

    // The window lets go of its widget: from now on the bridge passes every
    // event through until it is deleted.
    void forgetOwner() { owner_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWnd* owner_;
};
