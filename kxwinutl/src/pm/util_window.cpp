// A frame window with its client in one call.
#include "kxwinutl/dialog.h"
#include "kxwinutl/qt/window_id.h"

#include <QVBoxLayout>
#include <QWidget>

extern "C" {

KXWINUTL_API HWND UtilCreateStdWindow(HWND hwndParent, uint32_t, uint32_t*, const char*, const char* pszTitle, uint32_t,
                                      uint16_t, uint16_t idResource, HWND* phwndClient, void*)
{
    auto* frame = new QWidget(static_cast<QWidget*>(hwndParent), hwndParent ? Qt::Window : Qt::WindowFlags());
    frame->setWindowTitle(QString::fromUtf8(pszTitle ? pszTitle : ""));
    kxwinutl::setWindowId(frame, idResource);
    auto* client = new QWidget(frame);
    kxwinutl::setWindowId(client, FID_CLIENT);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client);
    if (phwndClient)
        *phwndClient = client;
    return frame;
}
}
