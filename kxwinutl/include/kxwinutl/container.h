/* Container details-view helpers.
 *
 * Principles of operation. A container is a table widget that holds the caller's records and
 * shows their fields by offset and type. Records begin with a MINIRECORDCORE header followed by
 * the caller's fields; they are allocated by the container (see the C++ interface in
 * kxwinutl/qt/container_widget.h) and freed by it when removed with the free option. Text
 * fields are pointers to the caller's own zero-terminated UTF-8 texts, which the caller
 * releases before the records are removed; dates and times are CDATE/CTIME values inside the
 * record. A details view is described once by an array of ColumnSpec; the Cn calls below only
 * drive the container and keep no state of their own. All calls run on the GUI thread. */
#ifndef KXWINUTL_CONTAINER_H
#define KXWINUTL_CONTAINER_H

#include "kxwinutl/export.h"
#include "kxwinutl/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Column data and title attributes. */
#define CFA_LEFT 0x00000001UL
#define CFA_RIGHT 0x00000002UL
#define CFA_CENTER 0x00000004UL
#define CFA_TOP 0x00000008UL
#define CFA_VCENTER 0x00000010UL
#define CFA_BOTTOM 0x00000020UL
#define CFA_INVISIBLE 0x00000040UL
#define CFA_BITMAPORICON 0x00000100UL
#define CFA_SEPARATOR 0x00000200UL
#define CFA_HORZSEPARATOR 0x00000400UL
#define CFA_STRING 0x00000800UL
#define CFA_OWNER 0x00001000UL
#define CFA_DATE 0x00002000UL
#define CFA_TIME 0x00004000UL
#define CFA_FIREADONLY 0x00008000UL
#define CFA_FITITLEREADONLY 0x00010000UL
#define CFA_ULONG 0x00020000UL

/* Views. */
#define CV_TEXT 0x00000001UL
#define CV_NAME 0x00000002UL
#define CV_ICON 0x00000004UL
#define CV_DETAIL 0x00000008UL
#define CV_FLOW 0x00000010UL
#define CV_MINI 0x00000020UL
#define CV_TREE 0x00000040UL

/* Container window attributes. */
#define CA_CONTAINERTITLE 0x00000200UL
#define CA_TITLESEPARATOR 0x00004000UL
#define CA_TITLEREADONLY 0x00000400UL
#define CA_DETAILSVIEWTITLES 0x00000800UL
#define CA_ORDEREDTARGETEMPH 0x00010000UL

/* Record emphasis and state. */
#define CRA_SELECTED 0x00000001UL
#define CRA_TARGET 0x00000002UL
#define CRA_CURSORED 0x00000004UL
#define CRA_INUSE 0x00000008UL
#define CRA_FILTERED 0x00000010UL

/* The header every container record starts with. */
typedef struct _MINIRECORDCORE {
    uint32_t cb;                             /* size of the header */
    uint32_t flRecordAttr;                   /* CRA_ flags */
    struct _MINIRECORDCORE* preccNextRecord; /* next record of an allocation chain */
    const char* pszIcon;
} MINIRECORDCORE, *PMINIRECORDCORE;

/* One column of a details view. */
#pragma pack(push, 1)
typedef struct _ColumnSpec {
    uint32_t offField; /* offset of the value in the record, from the start of the header */
    uint32_t flData;   /* CFA_ data attributes: type, alignment, separators, read-only */
    uint16_t idTitle;  /* string resource id of the title; 0 = none */
    uint32_t flTitle;  /* CFA_ title attributes */
    uint16_t cxWidth;  /* width in pixels; 0 = automatic */
    char* pszTitle;    /* title text */
} ColumnSpec;
#pragma pack(pop)

/* Sort function: below 0, 0 or above 0 as the first record goes before, with or after the
 * second. pStorage is the value given with it. */
typedef int16_t (*PFNCNRSORT)(PMINIRECORDCORE p1, PMINIRECORDCORE p2, void* pStorage);
/* Filter function: nonzero keeps the record in view. */
typedef int32_t (*PFNCNRFILTER)(PMINIRECORDCORE p, void* pStorage);

/* Builds the columns, loading missing titles from the resource module (the Qt stand-in has no
 * string resources: titles with idTitle and no text stay empty). Returns 0. */
KXWINUTL_API uint32_t CnCreateDetailsView(HWND hwndCnr, uint16_t usCount, ColumnSpec* pColumns, int16_t sSplitColumn,
                                          uint32_t ulSplitPercent, HMODULE_KX hmod);
/* Builds the columns without loading titles and sets the sort function (may be null). The
 * fifth argument is not read. Returns 0. */
KXWINUTL_API uint32_t CnCreateDetailsView2(HWND hwndCnr, uint16_t usCount, ColumnSpec* pColumns, int16_t sSplitColumn,
                                           uint32_t ulSplitPercent, uint32_t ulUnused, PFNCNRSORT pfnSort);
/* Releases loaded titles, then removes and frees all columns and all records. Returns 0. */
KXWINUTL_API uint32_t CnDestroyDetailsView(HWND hwndCnr, uint16_t usCount, ColumnSpec* pColumns);
/* Switches the view; 1 when it changed the container, 0 when there was nothing to set. */
KXWINUTL_API uint32_t CnSetView(HWND hwndCnr, const char* pszTitle, uint32_t flView, uint32_t flExtraAttr,
                                uint32_t fSetIconSize);
/* Arranges the records; returns 1. */
KXWINUTL_API uint32_t CnArrange(HWND hwndCnr);
/* Sets or clears the selected state of every record. Returns 0. */
KXWINUTL_API uint32_t CnSelectAll(HWND hwndCnr, uint16_t fSelect);
/* Fills *ppArray with the selected records, pRecord first, when pRecord is selected; else with
 * pRecord alone. Returns the count. The caller releases the array with free(). */
KXWINUTL_API uint32_t CnCollectSelectedItems(HWND hwndCnr, PMINIRECORDCORE pRecord, PMINIRECORDCORE** ppArray);
/* Removes and frees the selected records, or the cursored (else first) record. Returns 1;
 * 0 when the container holds no record. */
KXWINUTL_API uint32_t CnDelete(HWND hwndCnr);
/* Moves pRecord after pAfter (null = to the front) and selects it. Returns 1. */
KXWINUTL_API uint32_t CnMoveRecord(HWND hwndCnr, PMINIRECORDCORE pRecord, PMINIRECORDCORE pAfter);

#ifdef __cplusplus
}
#endif

#endif
