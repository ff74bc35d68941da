// One-call initialisation of entry fields, spin buttons and combination boxes, found in their
// dialog by id.
#include "kxwinutl/dialog.h"
#include "kxwinutl/qt/window_id.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>

namespace {

QWidget* control(HWND dlg, uint16_t id) { return kxwinutl::windowFromId(static_cast<QWidget*>(dlg), id); }

// A spin button that steps through a list of texts.
class TextSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    QStringList texts;
    void showFromStart() { lineEdit()->setCursorPosition(0); }

protected:
    QString textFromValue(int value) const override { return texts.value(value); }
    int valueFromText(const QString& text) const override { return static_cast<int>(texts.indexOf(text)); }
};

} // namespace

extern "C" {

KXWINUTL_API uint32_t UtilEntryFieldInit(HWND hwndDlg, uint16_t idItem, uint16_t usLimit, const char* pszText)
{
    QWidget* w = control(hwndDlg, idItem);
    const QString text = QString::fromUtf8(pszText ? pszText : "");
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setMaxLength(usLimit);
        line->setText(text.left(usLimit));
        return 1;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        edit->setPlainText(text.left(usLimit));
        return 1;
    }
    return 0;
}

KXWINUTL_API uint32_t UtilNumericSpinButtonInit(HWND hwndDlg, uint16_t idItem, int32_t lLower, int32_t lUpper,
                                                int32_t lCurrent)
{
    auto* spin = qobject_cast<QSpinBox*>(control(hwndDlg, idItem));
    if (!spin)
        return 0;
    spin->setRange(lLower, lUpper);
    spin->setValue(lCurrent);
    return 1;
}

KXWINUTL_API uint32_t UtilTextSpinButtonInit(HWND hwndDlg, uint16_t idItem, const char* const* apszTexts,
                                             uint32_t ulCount, uint32_t ulCurrent)
{
    QWidget* w = control(hwndDlg, idItem);
    auto* spin = dynamic_cast<TextSpinBox*>(w);
    if (!spin) {
        // A plain spin box in the dialog is replaced by one that shows texts, in its place.
        auto* plain = qobject_cast<QSpinBox*>(w);
        if (!plain)
            return 0;
        spin = new TextSpinBox(plain->parentWidget());
        spin->setGeometry(plain->geometry());
        kxwinutl::setWindowId(spin, idItem);
        kxwinutl::setWindowId(plain, 0);
        plain->hide();
        plain->deleteLater();
        spin->show();
    }
    spin->texts.clear();
    for (uint32_t i = 0; i < ulCount; ++i)
        spin->texts << QString::fromUtf8(apszTexts[i]);
    spin->setRange(0, ulCount ? static_cast<int>(ulCount) - 1 : 0);
    spin->setValue(static_cast<int>(ulCurrent));
    spin->showFromStart();
    return 1;
}

KXWINUTL_API uint32_t UtilComboBoxInit(HWND hwndDlg, uint16_t idItem, const char* const* apszTexts, uint32_t ulCount,
                                       int32_t sSelect)
{
    auto* combo = qobject_cast<QComboBox*>(control(hwndDlg, idItem));
    if (!combo)
        return 0;
    for (uint32_t i = 0; i < ulCount; ++i)
        combo->addItem(QString::fromUtf8(apszTexts[i]));
    if (sSelect == -1) {
        combo->setCurrentIndex(-1);
        return ulCount;
    }
    if (sSelect < 0 || sSelect >= combo->count())
        return 0;
    combo->setCurrentIndex(sSelect);
    return 1;
}
}
