#include "app_modules/text_printing.h"

#include <commdlg.h>

#include "bridge/text_rules.h"
#include "util/dynamic_library.h"
#include "util/win32_owners.h"

namespace vyn::modules {

bool PrinterDevice::startDocument(const std::wstring& documentName) {
    DOCINFOW document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = documentName.c_str();
    return StartDocW(dc_, &document) > 0;
}

void printTextPage(PageDevice& device, const std::wstring& documentName, const std::wstring& text) {
    HDC dc = device.dc();
    util::SelectedObject font(dc, GetStockObject(ANSI_FIXED_FONT));
    SetMapMode(dc, MM_TEXT);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight;

    if (!device.startDocument(documentName)) return;
    if (!device.startPage()) {
        device.abortDocument();
        return;
    }
    SetViewportOrgEx(dc, 80, 100, nullptr);
    // A carriage return separates lines; a text without one is a single line.
    int y = lineHeight;
    for (const std::wstring& line : bridge::splitText(text, L"\r")) {
        TextOutW(dc, 2, y, line.c_str(), static_cast<int>(line.size()));
        y += lineHeight;
    }
    device.endPage();
    device.endDocument();
}

void printText(HWND owner, HINSTANCE instance, bool showDialog, const std::wstring& documentName,
               const std::wstring& text) {
    PRINTDLGW request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.hInstance = instance;
    request.nCopies = 1;
    request.Flags = showDialog ? PD_RETURNDC : PD_RETURNDEFAULT | PD_RETURNDC;
    // The dialog's library is loaded here, the first time the movie prints.
    const auto printDialog = util::systemFunction<decltype(&PrintDlgW)>(L"comdlg32.dll", "PrintDlgW");
    if (!printDialog) return;
    const BOOL chosen = printDialog(&request);
    // The dialog hands out the printer's settings whatever the answer; they are not needed here.
    if (request.hDevMode) GlobalFree(request.hDevMode);
    if (request.hDevNames) GlobalFree(request.hDevNames);
    if (!chosen || !request.hDC) {
        if (request.hDC) DeleteDC(request.hDC);
        return;
    }
    PrinterDevice printer(request.hDC);
    printTextPage(printer, documentName, text);
    DeleteDC(request.hDC);
}

}  // namespace vyn::modules
