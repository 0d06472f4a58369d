// Printing a plain text on one page: the stock fixed-pitch font, one line per carriage-return
// piece, one line height apart, from an origin 80 device units right and 100 down.
#pragma once

#include <windows.h>

#include <string>

namespace vyn::modules {

// Where the page goes: a printer, or in tests a metafile that records the drawing.
class PageDevice {
public:
    virtual ~PageDevice() = default;
    virtual HDC dc() = 0;
    // False when the document cannot be started; nothing is drawn then.
    virtual bool startDocument(const std::wstring& documentName) = 0;
    virtual bool startPage() = 0;
    virtual void endPage() = 0;
    virtual void endDocument() = 0;
    // Ends a document whose page could not be started.
    virtual void abortDocument() = 0;
};

// The device context of a printer with the spooler's document and page calls.
class PrinterDevice : public PageDevice {
public:
    explicit PrinterDevice(HDC printer) : dc_(printer) {}
    HDC dc() override { return dc_; }
    bool startDocument(const std::wstring& documentName) override;
    bool startPage() override { return StartPage(dc_) > 0; }
    void endPage() override { EndPage(dc_); }
    void endDocument() override { EndDoc(dc_); }
    void abortDocument() override { AbortDoc(dc_); }

private:
    HDC dc_;
};

// Prints the text as one document of one page. There is no word wrap and no page break: lines
// below the page's end are lost, as on the printers this mirrors.
void printTextPage(PageDevice& device, const std::wstring& documentName, const std::wstring& text);

// Asks for a printer (the print dialog owned by the window, or the default printer without one),
// then prints the text on it. Nothing happens when the dialog is cancelled or no printer can be
// had.
void printText(HWND owner, HINSTANCE instance, bool showDialog, const std::wstring& documentName,
               const std::wstring& text);

}  // namespace vyn::modules
