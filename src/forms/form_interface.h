// The view of a form that runtime modules, the script bridge and extension libraries work with.
//
// Extension libraries are compiled apart from the runtime and call these operations by their
// position in the table of virtual operations, so the order below is a binary contract: never
// insert, remove or reorder a virtual function, and never change a signature. Several positions
// are second entries of an operation or keep a place without an effect; they stay for the same
// reason. The four fields are part of the same layout. With the C++ ABI of g++ and mingw-w64 the
// virtual destructor (position 0) takes two entries of the table, one that only destroys and one
// that also frees, so the operation in position n (n >= 1) is entry n + 1; on i686 every entry
// uses the member calling convention (thiscall).
//
// The header is self-contained: it needs only the C++ standard library. Window and instance
// handles are declared here the way the Windows headers declare them in their default (strict)
// mode, so this header can be included before or after <windows.h>.
#pragma once

#include <string>

#if defined(_WIN32) && defined(NO_STRICT)
#error "form_interface.h needs the strict handle types of the Windows headers (do not define NO_STRICT)"
#endif

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;

namespace vyn {

// Texts are UTF-16 on Windows (wchar_t is 16 bits there on every architecture). Numbers given as
// text are read as base-10 integers with the rules of wcstol. A boolean argument is one byte,
// non-zero meaning true.
class FormInterface {
public:
    /*   0 */ virtual ~FormInterface() = default;
    /*   1 */ virtual int getId() = 0;
    /*   2 */ virtual HWND getWindow() = 0;
    /*   3 */ virtual HINSTANCE getInstance() = 0;
    /*   4 */ virtual HWND getPlayerWindow() = 0;
    /*   5 */ virtual bool isTopmost() = 0;
    /*   6 */ virtual const wchar_t* getDefinedTitle() = 0;
    /*   7 */ virtual void setShapeFromFileAt(const std::wstring& path, int x, int y) = 0;
    /*   8 */ virtual void callMovieFunction(const std::wstring& name, const std::wstring& argumentText,
                                             const std::wstring& delimiter) = 0;
    /*   9 */ virtual void callMovieFunction2(const std::wstring& name, const std::wstring& argumentText,
                                              const std::wstring& delimiter) = 0;
    /*  10 */ virtual void setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight,
                                         const std::wstring& minWidth, const std::wstring& minHeight) = 0;
    /*  11 */ virtual void disableFileDrop() = 0;
    /*  12 */ virtual void enableFileDrop() = 0;
    /*  13 */ virtual void gotoFrame(const std::wstring& frame) = 0;
    /*  14 */ virtual void gotoLabel(const std::wstring& label) = 0;
    /*  15 */ virtual void hide() = 0;
    /*  16 */ virtual void clearShape() = 0;
    /*  17 */ virtual void setTitleBarHidden(const std::wstring& hidden) = 0;
    /*  18 */ virtual void maximize() = 0;
    /*  19 */ virtual void minimize() = 0;
    /*  20 */ virtual void restore() = 0;
    /*  21 */ virtual void focus() = 0;
    /*  22 */ virtual void setStatusText(const std::wstring& text) = 0;
    /*  23 */ virtual void shake(const std::wstring& count) = 0;
    /*  24 */ virtual void show() = 0;
    /*  25 */ virtual void reserved25(const std::wstring& text) = 0;
    /*  26 */ virtual void reserved26(const std::wstring& text) = 0;
    /*  27 */ virtual void setShapeFromFile(const std::wstring& path) = 0;
    /*  28 */ virtual std::wstring showModal() = 0;
    /*  29 */ virtual void showStatusBar() = 0;
    /*  30 */ virtual void beginWindowDrag() = 0;
    /*  31 */ virtual void endWindowDrag() = 0;
    /*  32 */ virtual void hideStatusBar() = 0;
    /*  33 */ virtual int getAlpha() = 0;
    /*  34 */ virtual void setAlpha(const std::wstring& alpha) = 0;
    /*  35 */ virtual void setBaseURL(const std::wstring& url) = 0;
    /*  36 */ virtual void setBGColor(const std::wstring& colour) = 0;
    /*  37 */ virtual int getHeight() = 0;
    /*  38 */ virtual void setHeight(const std::wstring& height) = 0;
    /*  39 */ virtual bool reserved39() = 0;
    /*  40 */ virtual void setTitle(const std::wstring& title) = 0;
    /*  41 */ virtual void setTitle2(const std::wstring& title) = 0;
    /*  42 */ virtual std::wstring getTitle() = 0;
    /*  43 */ virtual bool isVisible() = 0;
    /*  44 */ virtual void setVisible(const std::wstring& visible) = 0;
    /*  45 */ virtual int getWidth() = 0;
    /*  46 */ virtual void setWidth(const std::wstring& width) = 0;
    /*  47 */ virtual std::wstring getWindowState() = 0;
    /*  48 */ virtual int getX() = 0;
    /*  49 */ virtual void setX(const std::wstring& x) = 0;
    /*  50 */ virtual int getY() = 0;
    /*  51 */ virtual void setY(const std::wstring& y) = 0;
    /*  52 */ virtual void setMaximizeButton(bool enabled) = 0;
    /*  53 */ virtual void setMinimizeButton(bool enabled) = 0;
    /*  54 */ virtual void setSystemMenu(bool enabled) = 0;
    /*  55 */ virtual void close() = 0;
    /*  56 */ virtual void setBorderStyle(const std::wstring& style) = 0;
    /*  57 */ virtual void reserved57(const std::wstring& text) = 0;
    /*  58 */ virtual void setMouseMode(const std::wstring& mode) = 0;
    /*  59 */ virtual void reserved59(const std::wstring& mode) = 0;
    /*  60 */ virtual void reserved60(const std::wstring& mode) = 0;
    /*  61 */ virtual void setVariable(const std::wstring& name, const std::wstring& value) = 0;
    /*  62 */ virtual bool setScaleMode(int mode) = 0;
    /*  63 */ virtual bool setAlignMode(int mode) = 0;
    /*  64 */ virtual std::wstring getVariable(const std::wstring& name) = 0;
    /*  65 */ virtual bool loadMovie(int layer, const std::wstring& url) = 0;
    /*  66 */ virtual bool setBase(const std::wstring& url) = 0;
    /*  67 */ virtual bool setVariableChecked(const std::wstring& name, const std::wstring& value) = 0;
    /*  68 */ virtual void enableExitHandler() = 0;
    /*  69 */ virtual void addMenuSeparator(const std::wstring& menu) = 0;
    /*  70 */ virtual void addMenu(const std::wstring& menu) = 0;
    /*  71 */ virtual void addMenuItem(const std::wstring& menu, const std::wstring& item) = 0;
    /*  72 */ virtual void setMenuItemChecked(const std::wstring& menu, const std::wstring& item, bool checked) = 0;
    /*  73 */ virtual void setMenuItemEnabled(const std::wstring& menu, const std::wstring& item, bool enabled) = 0;
    /*  74 */ virtual void setMenuItemVisible(const std::wstring& menu, const std::wstring& item, bool visible) = 0;
    /*  75 */ virtual void removeMenu(const std::wstring& menu) = 0;
    /*  76 */ virtual void removeMenuItem(const std::wstring& menu, const std::wstring& item) = 0;
    /*  77 */ virtual void setMainMenuMode(const std::wstring& mode) = 0;
    /*  78 */ virtual void hideTrayIcon() = 0;
    /*  79 */ virtual void addTrayMenuSeparator() = 0;
    /*  80 */ virtual void addTrayMenuItem(const std::wstring& item) = 0;
    /*  81 */ virtual void setTrayMenuItemChecked(const std::wstring& item, bool checked) = 0;
    /*  82 */ virtual void setTrayMenuItemEnabled(const std::wstring& item, bool enabled) = 0;
    /*  83 */ virtual void setTrayMenuItemVisible(const std::wstring& item, bool visible) = 0;
    /*  84 */ virtual void removeTrayMenuItem(const std::wstring& item) = 0;
    /*  85 */ virtual void setTrayIcon(const std::wstring& iconPath) = 0;
    /*  86 */ virtual void showTrayBalloon(const std::wstring& title, const std::wstring& text,
                                           const std::wstring& iconKind, int timeoutMs,
                                           const std::wstring& callbackName) = 0;
    /*  87 */ virtual void showTrayIcon() = 0;
    /*  88 */ virtual void setTrayMenuMode(const std::wstring& mode) = 0;
    /*  89 */ virtual void setTrayTooltip(const std::wstring& tip) = 0;
    /*  90 */ virtual void disableContextMenu() = 0;
    /*  91 */ virtual void enableContextMenu() = 0;
    /*  92 */ virtual void addContextMenuSeparator() = 0;
    /*  93 */ virtual void addContextMenuItem(const std::wstring& item) = 0;
    /*  94 */ virtual void setContextMenuItemChecked(const std::wstring& item, bool checked) = 0;
    /*  95 */ virtual void setContextMenuItemEnabled(const std::wstring& item, bool enabled) = 0;
    /*  96 */ virtual void setContextMenuItemVisible(const std::wstring& item, bool visible) = 0;
    /*  97 */ virtual void removeContextMenuItem(const std::wstring& item) = 0;
    /*  98 */ virtual void setContextMenuMode(const std::wstring& mode) = 0;
    /*  99 */ virtual std::wstring getApplicationMenuTextA() = 0;
    /* 100 */ virtual void setApplicationMenuTextA(const std::wstring& text) = 0;
    /* 101 */ virtual std::wstring getApplicationMenuTextB() = 0;
    /* 102 */ virtual void setApplicationMenuTextB(const std::wstring& text) = 0;
    /* 103 */ virtual void setExitOnMouseMove(bool exits) = 0;
    /* 104 */ virtual void setExitOnKey(bool exits) = 0;
    /* 105 */ virtual bool sendInvokeText(const std::wstring& invokeText) = 0;
    /* 106 */ virtual bool setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) = 0;

    // Set once the form's movie has declared itself an ActionScript 3 movie ("vyn.flash9ready");
    // from then on calls into the movie go through its ExternalInterface callbacks and replies
    // keep single backslashes. Never cleared while the form exists.
    bool flash9Ready = false;
    // The form's player window is per-pixel transparent.
    bool transparent = false;
    // The form's name; names given by the movie compare exactly.
    std::wstring name;
    // How clicks on this form's menu bar reach the movie.
    std::wstring mainMenuMode = L"function";
};

}  // namespace vyn
