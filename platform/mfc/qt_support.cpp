/*
 * Connects the framework's resources and commands to Qt. It turns 16-colour bitmaps into ARGB
 * images and icons, and it makes actions send WM_COMMAND. It also tracks Caps, Num and Scroll
 * Lock. AfxWatchLockKeys installs one application-wide event filter that toggles three flags on
 * lock-key presses and calls the application's OnIdle so the indicators refresh. AfxIsLockKeyOn
 * uses the X server's answer when XKB support is built in and that query succeeds; otherwise it
 * returns those flags.
 */
#include "platform/mfc/qt_support.h"

#include "platform/mfc/app.h"
#include "platform/mfc/command_ids.h"
#include "platform/mfc/wnd.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

QImage AfxImageFromBitmap(const AfxBitmap4& bitmap, const std::vector<BYTE>* mask, int transparent_index)
{
    // ARGB32 is used so that see-through pixels can carry alpha 0.
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            int index = bitmap.pixel(x, y);
            // A nibble is always 0..15, so the default transparent_index of -1 never clears a
            // pixel.
            bool clear = (mask != nullptr && (*mask)[static_cast<size_t>(y * bitmap.width + x)] != 0) ||
                         index == transparent_index;
            // Opaque pixels get alpha 0xFF over the palette colour: index 12 gives 0xFF0000FF.
            // Clear pixels become 0, which is fully transparent.
            image.setPixel(x, y, clear ? 0u : (0xFF000000u | kAfxPalette16[index]));
        }
    }
    return image;
}

QIcon AfxLoadIcon(UINT nIDResource)
{
    QIcon icon;
    if (const AfxIconResource* res = AfxFindIcon(nIDResource)) {
        for (const AfxIconImage& image : res->images)
            icon.addPixmap(QPixmap::fromImage(AfxImageFromBitmap(image.image, &image.mask)));
    }
    return icon;
}

void AfxConnectCommand(QAction* action, HWND hwnd, UINT nID)
{
    action->setProperty(kAfxCommandProperty, nID);
    // The handle is resolved each time the action fires, so nothing is sent once FromHandle finds
    // no window.
    QObject::connect(action, &QAction::triggered, action, [hwnd, nID] {
        if (CWnd* wnd = CWnd::FromHandle(hwnd))
            wnd->SendMessage(WM_COMMAND, nID, 0);
    });
}

namespace {

// These states start off when the application starts, whatever the keyboard shows. Only the
// watcher toggles them.
bool g_caps = false;
bool g_num = false;
bool g_scroll = false;

bool isLockKey(int key) { return key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock; }

class LockKeyWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The state may have changed while another application had the
        // keyboard, and the server reports a lock key's new state only
        // once the key is up.
        if (event->type() == QEvent::ApplicationActivate ||
            (event->type() == QEvent::KeyRelease && isLockKey(static_cast<QKeyEvent*>(event)->key()))) {
            if (AfxGetApp() != nullptr)
                AfxGetApp()->OnIdle();
            // The filter never consumes an event, so widgets still receive every key.
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr)
            return false;
        // An unhandled key press travels up the parent chain as the same
        // event; count it at its first widget only.
        bool travelling = event == lastEvent_ && lastWidget_ != nullptr && lastWidget_->parentWidget() == widget;
        lastEvent_ = event;
        lastWidget_ = widget;
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat is ignored so that holding the key down does not flip the state again and
        // again.
        if (travelling || key->isAutoRepeat())
            return false;
        switch (key->key()) {
        case Qt::Key_CapsLock: g_caps = !g_caps; break;
        case Qt::Key_NumLock: g_num = !g_num; break;
        case Qt::Key_ScrollLock: g_scroll = !g_scroll; break;
        default: return false;
        }
        // The indicators show the change at once.
        if (AfxGetApp() != nullptr)
            AfxGetApp()->OnIdle();
        return false;
    }

private:
    const QEvent* lastEvent_ = nullptr;
    // A QPointer reads null once the widget is destroyed, so the parent comparison never touches a
    // freed widget.
    QPointer<QWidget> lastWidget_;
};

} // namespace

#if defined(QUILLON_HAVE_X11_XKB)
bool AfxQueryX11LockKey(UINT nIndicatorID, bool* pbOn);
#endif

bool AfxIsLockKeyOn(UINT nIndicatorID)
{
#if defined(QUILLON_HAVE_X11_XKB)
    // The query returns false when there is no X display, the id is unknown or the atom is
    // missing; the tracked flags answer then.
    if (bool on = false; AfxQueryX11LockKey(nIndicatorID, &on))
        return on;
#endif
    switch (nIndicatorID) {
    case ID_INDICATOR_CAPS: return g_caps;
    case ID_INDICATOR_NUM: return g_num;
    case ID_INDICATOR_SCRL: return g_scroll;
    default: return false;
    }
}

void AfxWatchLockKeys()
{
    // There is one watcher per application. If qApp is destroyed, the watcher goes with it and
    // this pointer turns null, so a later call installs a new one.
    static QPointer<LockKeyWatcher> watcher;
    if (watcher == nullptr && qApp != nullptr) {
        watcher = new LockKeyWatcher;
        watcher->setParent(qApp);
        qApp->installEventFilter(watcher);
    }
}
