// The packaged executable as the system sees it: the project's icon on its form's caption, its
// version texts and title through the version and string APIs, a checksum the system agrees
// with, the stand-in told apart from another player control, and packages that stay signable.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "icon_maker.h"
#include "inspect.h"
#include "package_paths.h"
#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "process_driver.h"
#include "resources/resource_ids.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

// The limit in milliseconds for two separate waits in startAndClose, first for the form and then
// for the exit, so one package can take up to a minute before its test fails.
constexpr DWORD kWaitMs = 30000;

std::string narrow(const std::wstring& text) { return payload::toUtf8(payload::fromWide(text)); }

// A path as the content of a JSON string.
std::string inJson(const std::wstring& path) {
    // Only backslashes are doubled, so C:\a becomes C:\\a. A quotation mark cannot occur in a
    // Windows file name, and the bytes of a UTF-8 multi-byte character are all above 0x7F, so none
    // of them is mistaken for a backslash.
    std::string out;
    for (char c : narrow(path)) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A failed read is recorded, but the caller goes on with whatever bytes holds: the ASSERT macros
// return without a value and cannot be used in a function that returns one.
std::vector<uint8_t> readBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(payload::readWholeFile(payload::fromWide(path), bytes)) << narrow(path);
    return bytes;
}

// Both the icon file written in SetUpTestSuite and the search in findIcon take their pixels from
// here, so the two cannot drift apart.
uint32_t iconPixel16(int x, int y) { return quadrants(16, x, y); }

class PackageResources : public ::testing::Test {
protected:
    // Runs once before the first test, and its movie and icon serve all the tests. The process id
    // in the folder name keeps two runs at the same time apart.
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path that ends in a backslash, so no separator is added.
        root_ = std::wstring(temp) + L"vyn-package-resources-" + std::to_wstring(GetCurrentProcessId());
        std::filesystem::create_directories(root_ + L"\\temp");
        // The explicit length keeps the zero bytes; built from the literal alone, the string would
        // end after five bytes. The fourth byte is the movie's version, 9, and the four after it
        // give the file's length, 15, low byte first.
        const std::string movie = std::string("FWS\x09\x0f\0\0\0\0\0\x0c\x01\0\0\0", 15);
        payload::writeWholeFile(payload::fromWide(root_ + L"\\v9.swf"), reinterpret_cast<const uint8_t*>(movie.data()),
                                movie.size());
        const auto icon = iconFile({{16, false, iconPixel16},
                                    {32, false, [](int x, int y) { return quadrants(32, x, y); }},
                                    {256, true, [](int x, int y) { return quadrants(256, x, y); }}});
        payload::writeWholeFile(payload::fromWide(root_ + L"\\icon.ico"), icon.data(), icon.size());
    }
    static void TearDownTestSuite() {
        // With an error_code the removal reports a failure instead of throwing, so a file that
        // cannot be deleted does not fail the suite.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Packs a project (paths relative to the suite's folder) with this tree's runtime.
    std::wstring pack(const std::wstring& name, const std::string& json) {
        // The name makes both file names, so each test needs names of its own; a second pack under
        // the same name would overwrite the first package.
        const std::wstring project = root_ + L"\\" + name + L".json";
        const std::wstring target = root_ + L"\\" + name + L".exe";
        EXPECT_TRUE(payload::writeWholeFile(payload::fromWide(project), reinterpret_cast<const uint8_t*>(json.data()),
                                            json.size()));
        // Each path is quoted so that a space in it does not split the argument.
        const std::wstring command = L"\"" + hostPath(VYN_PACK_PATH) + L"\" build \"" + project + L"\" --runtime \"" +
                                     hostPath(VYN_RUNTIME_PATH) + L"\" -o \"" + target + L"\"";
        Process packer;
        EXPECT_TRUE(packer.start(command, root_));
        // An empty optional is unequal to one holding 0, so a wait without an exit code fails here
        // just as a nonzero code does.
        EXPECT_EQ(packer.waitForExit(60000), std::optional<DWORD>(0)) << narrow(command);
        return target;
    }

    // GetTempPathW looks at TMP before TEMP, so both point into the suite's folder, and what the
    // program leaves in its temporary folder goes away with the suite.
    bool launch(Process& process, const std::wstring& exe) {
        return process.start(L"\"" + exe + L"\"", root_, {{L"TMP", root_ + L"\\temp"}, {L"TEMP", root_ + L"\\temp"}});
    }

    // Starts a package, waits for its form and closes it again; the form's window stays for
    // look to act on before the close.
    void startAndClose(
        const std::wstring& exe, const wchar_t* caption, const std::function<void(HWND)>& look = [](HWND) {}) {
        Process app;
        // A failed ASSERT returns from this helper only; the test that called it carries on after
        // the call.
        ASSERT_TRUE(launch(app, exe)) << narrow(exe);
        HWND form = waitForWindow(app.id(), L"VYNTARN3WINDOW", caption, kWaitMs, app.handle());
        ASSERT_NE(form, nullptr) << narrow(exe) << " showed no form \"" << narrow(caption) << "\"";
        look(form);
        // Posted, not sent: the call returns at once, and a form that hangs while closing runs
        // into the time limit of the wait below instead of blocking the test.
        PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
    }

    static std::wstring root_;
};

std::wstring PackageResources::root_;

// The top strip of a window as it is on the screen, as 0x00RRGGBB pixels, rows top down.
std::vector<uint32_t> captureStrip(HWND window, int& width, int& height) {
    RECT r;
    // The rectangle is in screen coordinates, so its corner serves directly as the source position
    // of the copy from the screen.
    GetWindowRect(window, &r);
    width = r.right - r.left;
    height = std::min<int>(40, r.bottom - r.top);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap's first row the top one, the order in which findIcon
    // indexes the strip. With a positive height the icon would be upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so the bitmap is one run of width * height * 4
    // bytes and a single memcpy takes it. Blue comes first in memory, which reads as 0x00RRGGBB.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // This copies what the screen shows, so another window lying over the caption would be copied
    // in its place.
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch; without the flush, bits could be read before the
    // copy has been made.
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * 4);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first. The pixels must have been copied by then, since bits belongs to the bitmap.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Allows a difference of 8 in each colour channel: 0x80 matches 0x88 but not 0x89. The top byte is
// not compared, as it carries no colour.
bool similar(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

// Whether the 16x16 image of the project's icon appears, pixel for pixel, in the strip.
bool findIcon(const std::vector<uint32_t>& strip, int width, int height) {
    // The last position tried is the one where the 16 pixels just fit: a strip 40 rows high gives
    // tops 0 to 24. A strip with fewer than 16 rows or columns gives false without any pixel being
    // read.
    for (int top = 0; top + 16 <= height; ++top) {
        for (int left = 0; left + 16 <= width; ++left) {
            bool match = true;
            for (int y = 0; y < 16 && match; ++y)
                for (int x = 0; x < 16 && match; ++x)
                    match = similar(strip[size_t(top + y) * size_t(width) + size_t(left + x)], iconPixel16(x, y));
            if (match) return true;
        }
    }
    return false;
}

// The check reads the screen, so the form has to be in view and uncovered: the project shows it at
// start, at 40,40 and always on top. Windows draws a caption icon only for a window with a system
// menu.
TEST_F(PackageResources, TheFormsCaptionShowsTheProjectsIcon) {
    // The stand-in goes in as the project's player control too, so that the replaced BIN 135 is
    // the one that plays.
    const std::wstring exe = pack(L"icon", R"({"applicationTitle": "Icon app", "icon": "icon.ico",
        "playerControl": ")" + inJson(hostPath(VYN_STAND_IN_PATH)) +
                                               R"(",
        "forms": [{"name": "main", "title": "Icon form", "x": 40, "y": 40, "width": 240, "height": 160,
                   "systemMenu": true, "popupStyle": false, "alwaysOnTop": true, "visibleAtStart": true,
                   "movie": "v9.swf"}]})");
    startAndClose(exe, L"Icon form", [](HWND form) {
        // The small icon is the icon file's 16-pixel image, drawn as it is; the caption is
        // painted soon after the window appears.
        bool found = false;
        // Tries for ten seconds, with a pause of 100 ms after each capture. The unsigned
        // subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
        for (DWORD start = GetTickCount(); !found && GetTickCount() - start < 10000; Sleep(100)) {
            int width = 0, height = 0;
            const auto strip = captureStrip(form, width, height);
            found = findIcon(strip, width, height);
        }
        EXPECT_TRUE(found) << "the caption does not show the project's 16-pixel icon";
    });
}

// VerQueryValueW returns a pointer into block, so the text is copied up to its terminating zero
// before it is returned. A key that is absent gives "(missing)", which shows up as such in the
// failed comparison.
std::wstring versionText(const std::vector<uint8_t>& block, const std::wstring& table, const wchar_t* key) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\" + table + L"\\" + key;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value) return L"(missing)";
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST_F(PackageResources, VersionTextsTitleAndChecksumAsTheSystemReadsThem) {
    const std::string company = "Compa\u00f1\u00eda de ejemplo, a name well past thirty-six characters";
    const std::wstring exe = pack(L"versioned", R"({"applicationTitle": "Versioned application",
        "companyName": ")" + company + R"(", "fileDescription": "\u63cf\u8ff0 of the application",
        "fileVersion": "1.2.3.4", "productVersion": "10.20.30.40",
        "forms": [{"name": "main", "movie": "v9.swf"}]})");

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    // The size is 0 when the system finds no version resource; the test stops here, before the
    // calls that need a filled block.
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(MAKELONG(2, 1)));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD(MAKELONG(4, 3)));
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD(MAKELONG(20, 10)));
    EXPECT_EQ(fixed->dwProductVersionLS, DWORD(MAKELONG(40, 30)));
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    wchar_t table[9];
    // A string table is named by language and code page as eight hexadecimal digits: 0x0409 and
    // 0x04b0 give 040904b0. The ninth element of table holds the terminator.
    swprintf(table, 9, L"%04x%04x", translation->language, translation->codePage);
    EXPECT_EQ(narrow(versionText(block, table, L"CompanyName")), company);
    EXPECT_EQ(versionText(block, table, L"FileDescription"), L"\u63cf\u8ff0 of the application");
    EXPECT_EQ(versionText(block, table, L"ProductName"), L"Versioned application");
    EXPECT_EQ(versionText(block, table, L"FileVersion"), L"1.2.3.4");
    EXPECT_EQ(versionText(block, table, L"ProductVersion"), L"10.20.30.40");

    // Mapped as data, the package gives access to its resources without running any of its code.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    wchar_t title[256] = {};
    EXPECT_GT(LoadStringW(module, VYN_STRING_APPLICATION_TITLE, title, 256), 0);
    EXPECT_STREQ(title, L"Versioned application");
    FreeLibrary(module);

    // The header checksum covers the whole file, payload included, as the system sums it.
    using CheckSum = DWORD(WINAPI*)(const wchar_t*, DWORD*, DWORD*);
    HMODULE imagehlp = LoadLibraryW(L"imagehlp.dll");
    ASSERT_NE(imagehlp, nullptr);
    const auto mapAndSum =
        reinterpret_cast<CheckSum>(reinterpret_cast<void*>(GetProcAddress(imagehlp, "MapFileAndCheckSumW")));
    ASSERT_NE(mapAndSum, nullptr);
    DWORD header = 0, computed = 0;
    // A result of 0 means success. The function gives back the checksum stored in the header and
    // the one it computes from the file, and a field left at 0 is ruled out separately below.
    EXPECT_EQ(mapAndSum(exe.c_str(), &header, &computed), 0u);
    EXPECT_NE(header, 0u);
    EXPECT_EQ(header, computed);
    FreeLibrary(imagehlp);
}

TEST_F(PackageResources, InspectTellsTheStandInFromAnotherControl) {
    const std::wstring standIn = pack(L"stand-in", R"({"applicationTitle": "Plain", "forms": [{}]})");
    // A library of the runtime's own machine, which vynpack accepts as a control.
#ifdef _WIN64
    const wchar_t* const libraryName = L"\\fixture-x86_64-library.pe";
    const char* const machine = "x86-64";
#else
    const wchar_t* const libraryName = L"\\fixture-i686-library.pe";
    const char* const machine = "x86";
#endif
    const std::wstring library = hostPath(VYN_PE_FIXTURES) + libraryName;
    const std::wstring other =
        pack(L"other-control", R"({"playerControl": ")" + inJson(library) + R"(", "forms": [{}]})");
    // Both descriptions come from the bytes of the files alone; neither package is started.
    const auto described = pack::describeExecutable(readBytes(standIn));
    EXPECT_EQ(described["playerControl"]["standIn"], true) << described.dump();
    EXPECT_EQ(described["playerControl"]["machine"], machine);
    const auto replaced = pack::describeExecutable(readBytes(other));
    EXPECT_EQ(replaced["playerControl"]["standIn"], false) << replaced.dump();
    // The size must be that of the library file itself, so the control is carried in its full
    // length.
    EXPECT_EQ(replaced["playerControl"]["size"], readBytes(library).size());
}

TEST_F(PackageResources, SignedPackagesStartAndReadTheirPayload) {
    struct Case {
        const wchar_t* file;
        const wchar_t* form;
        const char16_t* title;
        bool isSigned;
    };
    // File name, form caption and title carry the same word in each row, so a package built from
    // the wrong project shows up in the comparison. The package made from a signed file is
    // expected to count as unsigned.
    const Case cases[] = {
        {L"signed-after.exe", L"Form of signed-after", u"Signed signed-after", true},
        {L"from-signed.exe", L"Form of from-signed", u"Signed from-signed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.file));
        const std::wstring exe = hostPath(VYN_SIGNED_PACKAGES) + L"\\" + c.file;
        const auto described = pack::describeExecutable(readBytes(exe));
        EXPECT_EQ(described["signed"], c.isSigned);
        payload::ProjectSettings settings;
        // The payload must be readable from the file whether or not it is signed, and only then is
        // the package started. A failure here ends the test, including the cases still to come.
        ASSERT_TRUE(payload::readPayload(payload::fromWide(exe), settings));
        EXPECT_EQ(settings.applicationTitle, c.title);
        startAndClose(exe, c.form);
    }
}

}  // namespace
}  // namespace vyn::testing
