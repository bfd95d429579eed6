// The application's pictures, drawn in code: the toolbar strip and the
// two icons.
#pragma once

#include "platform/mfc/resources.h"

// Eight 16 x 15 buttons side by side (128 x 15): New, Open, Save, Cut,
// Copy, Paste, Print, About. Light grey (index 7) is the button face.
AfxBitmap4 DrawToolBarStrip();
// Icon 128, the application: a diamond inside a ring on green, size 32 or 16.
AfxIconImage DrawApplicationIcon(int size);
// Icon 129, the document: a page with a folded corner and a small diamond.
AfxIconImage DrawDocumentIcon(int size);
