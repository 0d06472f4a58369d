// Printing a text on one page, drawn on an enhanced metafile in place of a printer: the font,
// the line positions, the single page; and the print path with the printers this machine has.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app_modules/text_printing.h"
#include "window_driver.h"

namespace vyn::modules {
namespace {

// A page device that records the document calls and draws on a metafile.
class MetafileDevice : public PageDevice {
public:
    MetafileDevice() : dc_(CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr)) {}
    ~MetafileDevice() override {
        if (dc_) DeleteEnhMetaFile(CloseEnhMetaFile(dc_));
        if (metafile_) DeleteEnhMetaFile(metafile_);
    }

    HDC dc() override { return dc_; }
    bool startDocument(const std::wstring& name) override {
        calls.push_back(L"startDocument " + name);
        return documentStarts;
    }
    bool startPage() override {
        calls.push_back(L"startPage");
        return pageStarts;
    }
    void endPage() override { calls.push_back(L"endPage"); }
    void endDocument() override { calls.push_back(L"endDocument"); }
    void abortDocument() override { calls.push_back(L"abortDocument"); }

    // The drawing as records, once drawing has ended.
    struct Text {
        POINTL at;
        std::wstring text;
    };
    struct Drawing {
        std::vector<DWORD> selectedObjects;
        std::vector<POINTL> viewportOrigins;
        std::vector<Text> texts;
    };
    Drawing finish() {
        metafile_ = CloseEnhMetaFile(dc_);
        dc_ = nullptr;
        Drawing drawing;
        EnumEnhMetaFile(nullptr, metafile_, &MetafileDevice::record, &drawing, nullptr);
        return drawing;
    }

    std::vector<std::wstring> calls;
    bool documentStarts = true;
    bool pageStarts = true;

private:
    static int CALLBACK record(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM self) {
        auto* drawing = reinterpret_cast<Drawing*>(self);
        if (r->iType == EMR_SELECTOBJECT) {
            drawing->selectedObjects.push_back(reinterpret_cast<const EMRSELECTOBJECT*>(r)->ihObject);
        } else if (r->iType == EMR_SETVIEWPORTORGEX) {
            drawing->viewportOrigins.push_back(reinterpret_cast<const EMRSETVIEWPORTORGEX*>(r)->ptlOrigin);
        } else if (r->iType == EMR_EXTTEXTOUTW) {
            const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(r);
            const auto* chars =
                reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(r) + text->emrtext.offString);
            drawing->texts.push_back({text->emrtext.ptlReference, std::wstring(chars, text->emrtext.nChars)});
        }
        return 1;
    }

    HDC dc_;
    HENHMETAFILE metafile_ = nullptr;
};

// The line height of the stock fixed-pitch font on the screen, which the metafile stands for.
int fixedFontLineHeight() {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

TEST(TextPrinting, LinesAtOneLineHeightFromTheOriginInTheFixedFont) {
    MetafileDevice device;
    printTextPage(device, L"My title", L"first\rsecond\r\nthird\n line");
    const MetafileDevice::Drawing drawing = device.finish();
    const int h = fixedFontLineHeight();
    ASSERT_GT(h, 0);

    EXPECT_EQ(device.calls,
              (std::vector<std::wstring>{L"startDocument My title", L"startPage", L"endPage", L"endDocument"}));
    ASSERT_FALSE(drawing.selectedObjects.empty());
    EXPECT_EQ(drawing.selectedObjects.front(), static_cast<DWORD>(ENHMETA_STOCK_OBJECT | ANSI_FIXED_FONT));
    ASSERT_EQ(drawing.viewportOrigins.size(), 1u);
    EXPECT_EQ(drawing.viewportOrigins[0].x, 80);
    EXPECT_EQ(drawing.viewportOrigins[0].y, 100);

    // A line feed does not separate lines; it stays in its line.
    const std::vector<std::wstring> lines = {L"first", L"second", L"\nthird\n line"};
    ASSERT_EQ(drawing.texts.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawing.texts[i].text, lines[i]);
        EXPECT_EQ(drawing.texts[i].at.x, 2);
        EXPECT_EQ(drawing.texts[i].at.y, h * static_cast<int>(i + 1));
    }
}

TEST(TextPrinting, ATextWithoutCarriageReturnIsOneLine) {
    MetafileDevice device;
    printTextPage(device, L"t", L"only\none line");
    const auto drawing = device.finish();
    ASSERT_EQ(drawing.texts.size(), 1u);
    EXPECT_EQ(drawing.texts[0].text, L"only\none line");
    EXPECT_EQ(drawing.texts[0].at.y, fixedFontLineHeight());
}

// No page break: every line goes on the one page, however far below its end.
TEST(TextPrinting, ALongTextStaysOnOnePage) {
    std::wstring text;
    for (int i = 0; i < 400; ++i) text += (i ? L"\r" : L"") + std::to_wstring(i);
    MetafileDevice device;
    printTextPage(device, L"long", text);
    const auto drawing = device.finish();
    EXPECT_EQ(device.calls,
              (std::vector<std::wstring>{L"startDocument long", L"startPage", L"endPage", L"endDocument"}));
    ASSERT_EQ(drawing.texts.size(), 400u);
    EXPECT_EQ(drawing.texts.back().text, L"399");
    EXPECT_EQ(drawing.texts.back().at.y, 400 * fixedFontLineHeight());
}

TEST(TextPrinting, NothingIsDrawnWhenTheDocumentOrThePageCannotStart) {
    MetafileDevice noDocument;
    noDocument.documentStarts = false;
    printTextPage(noDocument, L"t", L"x");
    EXPECT_TRUE(noDocument.finish().texts.empty());
    EXPECT_EQ(noDocument.calls, std::vector<std::wstring>{L"startDocument t"});

    MetafileDevice noPage;
    noPage.pageStarts = false;
    printTextPage(noPage, L"t", L"x");
    EXPECT_TRUE(noPage.finish().texts.empty());
    EXPECT_EQ(noPage.calls, (std::vector<std::wstring>{L"startDocument t", L"startPage", L"abortDocument"}));
}

// The real path as far as this machine allows: it has no printer, so the default printer cannot be
// had, and the print dialog, which shows all the same, is cancelled.
TEST(TextPrinting, ThePrintPathReturnsWithoutAPrinter) {
    printText(nullptr, GetModuleHandleW(nullptr), false, L"doc", L"text");
    vyn::testing::DialogAnswerer cancel(
        L"Print", [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }, 5000);
    printText(nullptr, GetModuleHandleW(nullptr), true, L"doc", L"text");
    cancel.join();
    EXPECT_TRUE(cancel.found());
    EXPECT_FALSE(cancel.leftOpen());
}

}  // namespace
}  // namespace vyn::modules
