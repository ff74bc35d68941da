// Talking controls: while the pointer moves over a control, a status field shows the
// control's help text. The text is set only when it differs, so the field does not repaint
// for every pointer move.
#include "kxwinutl/dialog.h"
#include "kxwinutl/qt/window_id.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>

namespace {

class TalkingFilter : public QObject {
public:
    explicit TalkingFilter(TalkingControl* entry, QObject* parent) : QObject(parent), entry_(entry) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (entry_ && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
            show();
        return QObject::eventFilter(watched, event);
    }

private:
    void show() const
    {
        QWidget* status = kxwinutl::windowFromId(static_cast<QWidget*>(entry_->hwndStatusParent), entry_->idStatus);
        const QString text = QString::fromUtf8(entry_->pszText ? entry_->pszText : "");
        if (auto* label = qobject_cast<QLabel*>(status)) {
            if (label->text().left(127) != text)
                label->setText(text);
        } else if (auto* line = qobject_cast<QLineEdit*>(status)) {
            if (line->text().left(127) != text)
                line->setText(text);
        }
    }

    TalkingControl* entry_;
};

} // namespace

extern "C" {

KXWINUTL_API uint32_t UtilSetTalkingControls(uint32_t ulCount, TalkingControl* aControls)
{
    for (uint32_t i = 0; i < ulCount; ++i) {
        TalkingControl& entry = aControls[i];
        entry.pfnOldProc = nullptr;
        QWidget* ctl = kxwinutl::windowFromId(static_cast<QWidget*>(entry.hwndParent), entry.idControl);
        if (!ctl)
            continue;
        ctl->setMouseTracking(true);
        ctl->installEventFilter(new TalkingFilter(&entry, ctl));
    }
    return ulCount;
}
}
