/*
 * Builds modal dialogs from dialog templates and runs them. CreateWidget looks up the template by
 * the id kept in m_nIDHelp and turns it into a fixed-size QDialog holding labels, icons and push
 * buttons, all placed in dialog units. DoModal creates that widget, parents it to the owner's
 * top-level window, runs OnInitDialog and then a nested event loop. Button clicks, Enter and
 * Escape all come back to the CDialog as WM_COMMAND, and OnCommand sends IDOK and IDCANCEL to OnOK
 * and OnCancel. Those end the loop through EndDialog, and DoModal returns that result after
 * destroying the window.
 */
#include "platform/mfc/dialog.h"

#include "platform/mfc/app.h"
#include "platform/mfc/qt_support.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

namespace {

// A dialog whose OK and Cancel go through the CDialog's handlers, so that
// Escape and Enter behave as the dialog's class says.
class DialogWidget : public QDialog {
public:
    using QDialog::QDialog;

    // Enter, or a click on the default button, becomes IDOK so that OnOK can validate before
    // anything closes; with no CWnd attached, plain QDialog behaviour applies.
    void accept() override
    {
        if (CWnd* wnd = CWnd::FromWidget(this))
            wnd->SendMessage(WM_COMMAND, IDOK, 0);
        else
            QDialog::accept();
    }
    // Escape and the close box arrive here and become IDCANCEL, so OnCancel decides what happens.
    void reject() override
    {
        if (CWnd* wnd = CWnd::FromWidget(this))
            wnd->SendMessage(WM_COMMAND, IDCANCEL, 0);
        else
            QDialog::reject();
    }
};

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Returning null when the template is absent makes Create fail, which DoModal reports as -1.
QWidget* CDialog::CreateWidget(const CREATESTRUCT&, QWidget* pParentWidget)
{
    const AfxDialogResource* res = AfxFindDialog(m_nIDHelp);
    if (res == nullptr)
        return nullptr;
    auto* dialog = new DialogWidget(pParentWidget);
    dialog->setWindowTitle(QString::fromUtf8(res->caption));
    dialog->setModal(true);
    // Dialog units: a quarter of the average character width across, an
    // eighth of the character height down.
    QFontMetrics metrics(dialog->font());
    // For example, an average character width of 8 and a height of 16 give unit_x = 2 and unit_y =
    // 2, so a 200 by 100 template becomes 400 by 200 pixels.
    double unit_x = metrics.averageCharWidth() / 4.0;
    double unit_y = metrics.height() / 8.0;
    // Rounds to the nearest pixel: 3 units at 1.75 is 5.25, plus 0.5 is 5.75, truncated to 5.
    auto px = [](double units, double unit) { return static_cast<int>(units * unit + 0.5); };
    dialog->setFixedSize(px(res->cx, unit_x), px(res->cy, unit_y));
    for (const AfxDialogControl& control : res->controls) {
        QRect rect(px(control.x, unit_x), px(control.y, unit_y), px(control.cx, unit_x), px(control.cy, unit_y));
        QWidget* widget = nullptr;
        switch (control.kind) {
        case AfxControlKind::Static: {
            auto* label = new QLabel(QString::fromUtf8(control.text), dialog);
            label->setTextFormat(Qt::PlainText);
            widget = label;
            break;
        }
        case AfxControlKind::Icon: {
            auto* label = new QLabel(dialog);
            // The control text holds the icon's resource id as decimal digits; atoi yields 0 for
            // text that is not a number.
            QIcon icon = AfxLoadIcon(static_cast<UINT>(std::atoi(control.text)));
            label->setPixmap(icon.pixmap(32, 32));
            rect.setSize(QSize(32, 32)); // icons keep their own size
            widget = label;
            break;
        }
        case AfxControlKind::PushButton: {
            auto* button = new QPushButton(QString::fromUtf8(control.text), dialog);
            // Only a button styled BS_DEFPUSHBUTTON becomes default or auto-default, so focusing
            // another button does not move Enter to it.
            bool is_default = (control.style & BS_DEFPUSHBUTTON) != 0;
            button->setDefault(is_default);
            button->setAutoDefault(is_default);
            UINT nID = control.id;
            // The widget is looked up again at click time, so a click after the CDialog has been
            // detached sends nothing.
            QObject::connect(button, &QPushButton::clicked, dialog, [dialog, nID] {
                if (CWnd* wnd = CWnd::FromWidget(dialog))
                    wnd->SendMessage(WM_COMMAND, nID, 0);
            });
            widget = button;
            break;
        }
        }
        widget->setGeometry(rect);
        widget->setProperty("afxControlId", control.id);
    }
    return dialog;
}

INT_PTR CDialog::DoModal()
{
    CWnd* parent = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    // The dialog is a window of its own, owned but not contained.
    if (!Create(nullptr, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, RECT{0, 0, 0, 0}, nullptr, 0))
        return -1;
    // Passing the dialog's current window flags keeps it a top-level window rather than embedding
    // it inside the parent.
    auto* dialog = static_cast<QDialog*>(GetWidget());
    if (parent != nullptr && parent->GetWidget() != nullptr)
        dialog->setParent(parent->GetWidget()->window(), dialog->windowFlags());
    // A FALSE from OnInitDialog destroys the dialog before it is shown, and DoModal returns -1.
    if (!OnInitDialog()) {
        DestroyWindow();
        return -1;
    }
    // exec blocks until EndDialog calls done(), and returns the value passed there.
    int result = dialog->exec();
    DestroyWindow();
    return result;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    // The direction travels in CDataExchange to DoDataExchange; UpdateData returns TRUE whatever
    // DoDataExchange did.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Has no effect unless the widget is a QDialog.
void CDialog::EndDialog(int nResult)
{
    if (auto* dialog = qobject_cast<QDialog*>(GetWidget()))
        dialog->done(nResult);
}

// Control values move into the members first, and the dialog closes only if that succeeds.
void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The message map is tried first, so a mapped IDOK or IDCANCEL handler replaces OnOK or OnCancel;
// only the low word of wParam is the id.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    switch (wParam & 0xFFFF) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}
