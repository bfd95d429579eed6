// The framework, for application code: everything a program built on the
// application framework includes.
#pragma once

#include "platform/mfc/afx.h"
#include "platform/mfc/app.h"
#include "platform/mfc/command_ids.h"
#include "platform/mfc/control_bars.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/view.h"
#include "platform/mfc/wnd.h"
