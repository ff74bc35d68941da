/* Dialog and window helpers.
 *
 * Principles of operation. Each call is a short fixed sequence on Qt widgets standing in for
 * dialog windows and controls: a window handle is a QWidget pointer, a control is found in its
 * dialog by the id given with kxwinutl::setWindowId (kxwinutl/qt/window_id.h), and a window's
 * task-list entry is its window title. No call keeps state between calls; all run on the GUI
 * thread. Results are 1 for success and 0 for failure unless a call says otherwise. */
#ifndef KXWINUTL_DIALOG_H
#define KXWINUTL_DIALOG_H

#include "kxwinutl/export.h"
#include "kxwinutl/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The id of a frame window's client. */
#define FID_CLIENT 0x8008

/* One control that shows a help text in a status field while the pointer is over it. The
 * array given to UtilSetTalkingControls must live as long as the controls. */
typedef struct _TalkingControl {
    HWND hwndParent;
    uint16_t idControl;
    const char* pszText;
    HWND hwndStatusParent;
    uint16_t idStatus;
    void* pfnOldProc; /* filled by the call; the stand-in has no window procedures: null */
} TalkingControl;

/* Loads a string resource into a new 255-byte buffer; null when there is none (the stand-in
 * has no string resources). The caller frees the buffer with free(). */
KXWINUTL_API char* UtilLoadString(uint16_t idString, void* hab, HMODULE_KX hmod);
/* Sets the window's title and task-list title to the first 60 characters of pszTitle. */
KXWINUTL_API uint32_t UtilSetWindowTitle(HWND hwnd, const char* pszTitle);
/* Title "text1 - text2", or the one text given (each cut to 60 characters), or empty. */
KXWINUTL_API uint32_t UtilSetDlgTaskTitle(HWND hwnd, const char* pszText1, const char* pszText2);
KXWINUTL_API uint32_t UtilRemoveDlgTask(HWND hwnd);
KXWINUTL_API CDATE* UtilDateTime2CDATE(CDATE* pcdate, const DATETIME* pdt);
KXWINUTL_API CTIME* UtilDateTime2CTIME(CTIME* pctime, const DATETIME* pdt);
KXWINUTL_API DATETIME* UtilCDATETIME2DateTime(const CDATE* pcdate, const CTIME* pctime, DATETIME* pdt);
/* Makes the submenu of item idItem a conditional cascade whose default item is idDefault. */
KXWINUTL_API uint32_t UtilSetCascade(HWND hwndMenu, uint16_t idItem, uint16_t idDefault);
/* Restores, shows and raises a minimised or hidden window. */
KXWINUTL_API uint32_t UtilRestoreWinIfIconic(HWND hwnd);
/* Creates a frame window with id idResource and its client (id FID_CLIENT); returns the frame
 * and stores the client at phwndClient, or returns 0. */
KXWINUTL_API HWND UtilCreateStdWindow(HWND hwndParent, uint32_t flStyle, uint32_t* pflCreate,
                                      const char* pszClientClass, const char* pszTitle, uint32_t flClientStyle,
                                      uint16_t hmod, uint16_t idResource, HWND* phwndClient, void* pCtlData);
/* Limits an entry field to usLimit characters and sets its text. */
KXWINUTL_API uint32_t UtilEntryFieldInit(HWND hwndDlg, uint16_t idItem, uint16_t usLimit, const char* pszText);
KXWINUTL_API uint32_t UtilNumericSpinButtonInit(HWND hwndDlg, uint16_t idItem, int32_t lLower, int32_t lUpper,
                                                int32_t lCurrent);
KXWINUTL_API uint32_t UtilTextSpinButtonInit(HWND hwndDlg, uint16_t idItem, const char* const* apszTexts,
                                             uint32_t ulCount, uint32_t ulCurrent);
/* Appends the texts; selects item sSelect unless it is -1. Returns the count when nothing is
 * to be selected, else 1 when the selection was made. */
KXWINUTL_API uint32_t UtilComboBoxInit(HWND hwndDlg, uint16_t idItem, const char* const* apszTexts, uint32_t ulCount,
                                       int32_t sSelect);
KXWINUTL_API uint32_t UtilSetTalkingControls(uint32_t ulCount, TalkingControl* aControls);
/* Draws a bevelled band of cx by cy around the rectangle on a QPainter (hps), the left and top
 * band in clrTopLeft and the bottom and right band in clrBottomRight (0xRRGGBB). Coordinates
 * count from the bottom-left of the painter's device. */
KXWINUTL_API uint32_t UtilDrawBevelFrame(void* hps, const RECTL* prcl, int32_t cx, int32_t cy, uint32_t clrTopLeft,
                                         uint32_t clrBottomRight);

#ifdef __cplusplus
}
#endif

#endif
