// Toolkit helpers shared by the framework's units: pictures from the
// resource table, actions that send commands, the lock-key state. Internal
// to the framework.
#pragma once

#include "platform/mfc/resources.h"

#include <QIcon>
#include <QImage>

class QAction;

// Pixels in mask (one byte per pixel, nonzero see-through) become
// transparent, and so does palette index transparent_index when it is not
// -1; otherwise the picture is opaque.
QImage AfxImageFromBitmap(const AfxBitmap4& bitmap, const std::vector<BYTE>* mask = nullptr,
                          int transparent_index = -1);
// Every size of the icon; an empty icon when the id is missing.
QIcon AfxLoadIcon(UINT nIDResource);

// The property that carries an action's or shortcut's command id.
inline constexpr const char* kAfxCommandProperty = "afxCommand";
// Makes the action send WM_COMMAND nID to the window, if the window still
// exists when the action fires.
void AfxConnectCommand(QAction* action, HWND hwnd, UINT nID);

// Caps, Num and Scroll Lock: on X11 the server's keyboard indicators;
// elsewhere (the offscreen platform) as toggled through the keyboard while
// the application ran, since the toolkit offers no query of its own.
bool AfxIsLockKeyOn(UINT nIndicatorID);
void AfxWatchLockKeys();
