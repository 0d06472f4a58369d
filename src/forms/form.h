// A form: one top-level window of the runtime that hosts one player window and plays one movie
// in it. The form with id 0 is the main form; closing it ends the application.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "forms/fade_clock.h"
#include "forms/form_events.h"
#include "forms/form_host.h"
#include "sdk/form_interface.h"
#include "payload/settings.h"

namespace vyn {
class ModuleRegistry;
}
namespace vyn::player {
struct Kit;
}

namespace vyn::forms {

// The class of every form window and of the application's hidden owner window.
inline constexpr wchar_t kFormWindowClass[] = L"VYNTARN3WINDOW";

// What a form needs of the application that creates it.
struct FormServices {
    player::Kit* kit = nullptr;
    // The hidden owner window of the main form (none when the application shows in the taskbar).
    HWND applicationOwnerWindow = nullptr;
    int32_t applicationMode = 0;
    // The table that a closed child form leaves; may be null.
    ModuleRegistry* registry = nullptr;
    // Runs just before the main form's window is created (the splash screen); may be empty.
    std::function<void()> beforeMainWindow;
    // The module whose resources hold the bridge movie (BIN 137); null: the executable.
    HMODULE resourceModule = nullptr;
    // The application's per-application services (modal result, minimising, tray, menus); may
    // be null.
    FormHost* host = nullptr;
};

class Form : public FormInterface {
public:
    // Fills the fields with their initial values and registers the form's resource handler with
    // the kit. Creates no window.
    Form(int32_t id, HWND ownerWindow, HINSTANCE instance, FormServices services);
    // Stops the form thread, takes the form out of the window map, puts the player input window's
    // procedure back, destroys the player window and then the form window.
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Start-up variables handed to the player as FlashVars after it is created and before the
    // movie is loaded; empty: nothing is sent. Set before bootstrap (project forms only).
    void setFlashVars(const std::wstring& vars) { flashVars_ = vars; }

    // Creates the windows, configures the player and loads the movie.
    bool bootstrap(HINSTANCE instance, const payload::FormDefinition& definition,
                   const std::wstring& workspaceDirectory);

    bool createStandardWindow(HINSTANCE instance, int x, int y, int width, int height,
                              const payload::FormDefinition& definition, HWND owner, bool fullScreen);
    bool createTransparentWindow(HINSTANCE instance, int x, int y, int width, int height,
                                 const payload::FormDefinition& definition, HWND owner, bool fullScreen);

    // Escape and the close message: the main form closes; a child form is only hidden.
    void dismiss();

    // Applies an opacity: to the kit for a transparent form, else to the (then layered) window.
    bool applyAlpha(int value);

    // The main form has been closed: the application ends.
    bool mainFormIsClosed() const { return mainFormClosed_.load(std::memory_order_acquire); }
    bool isReady() const { return ready_.load(std::memory_order_acquire); }
    uint32_t getStyleFlags() const { return styleFlags_; }
    HWND playerWindow() const { return player_; }
    int currentAlpha() const { return currentAlpha_.load(); }
    bool fadeInEnabled() const { return fadeIn_; }
    bool fadeOutEnabled() const { return fadeOut_; }
    bool escapeCloses() const { return escapeCloses_; }
    bool altF4Closes() const { return altF4Closes_; }
    bool exitHandlerEnabled() const { return exitHandlerEnabled_; }
    void setUserCloseRequested(bool value) { userCloseRequested_ = value; }
    bool userCloseRequested() const { return userCloseRequested_; }
    bool isMainForm() const { return id_ == 0; }

    // ----- Events into the movie: the handler call, then the event record ---------------------
    void raiseFormChangeFocus(bool gained);
    void raiseAppChangeFocus(bool active);
    void raiseAppExit();
    void raiseFormClose();
    void raiseFormMaximize();
    // FormMinimize and FormRestore of the main form are followed by AppMinimize and AppRestore.
    void raiseFormMinimize();
    void raiseFormRestore();
    void raiseAppMinimize();
    void raiseAppRestore();
    void raiseFormResize();
    void raiseFormReposition();
    void raiseEdgeHit(Edge edge);
    // Reads the dropped paths, raises DragDrop and releases the drop.
    void filesDropped(HDROP drop);

    // The region of the shape bitmap set as the window region (at creation and by the shape
    // operations); false when no bitmap could be made of the bytes.
    bool applyShape(const uint8_t* bytes, size_t size, int dx, int dy);
    HBITMAP shapeBitmap() const { return shapeBitmap_; }
    bool statusBarShown() const { return statusBarShown_; }
    HWND statusBarWindow() const { return statusBar_; }

    // The window procedure that the player input window had before the form subclassed it.
    WNDPROC previousPlayerProcedure() const { return previousPlayerProc_; }
    // Called by the form window's last message, and when the subclassed player input window goes
    // away on its own (a window destroyed with its owner or parent).
    void formWindowDestroyed();
    void playerInputWindowDestroyed();

    // ----- The form interface ------------------------------------------------------------------
    int getId() override { return id_; }
    HWND getWindow() override { return window_; }
    HINSTANCE getInstance() override { return instance_; }
    HWND getPlayerWindow() override { return playerInput_; }
    bool isTopmost() override;
    const wchar_t* getDefinedTitle() override { return title_.c_str(); }
    void setShapeFromFileAt(const std::wstring& path, int x, int y) override;
    void callMovieFunction(const std::wstring& name, const std::wstring& argumentText,
                           const std::wstring& delimiter) override;
    void callMovieFunction2(const std::wstring& name, const std::wstring& argumentText,
                            const std::wstring& delimiter) override;
    void setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight, const std::wstring& minWidth,
                       const std::wstring& minHeight) override;
    void disableFileDrop() override;
    void enableFileDrop() override;
    void gotoFrame(const std::wstring& frame) override;
    void gotoLabel(const std::wstring& label) override;
    void hide() override;
    void clearShape() override;
    void setTitleBarHidden(const std::wstring& hidden) override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    void focus() override;
    void setStatusText(const std::wstring& text) override;
    void shake(const std::wstring& count) override;
    void show() override;
    void reserved25(const std::wstring& text) override;
    void reserved26(const std::wstring& text) override;
    void setShapeFromFile(const std::wstring& path) override;
    std::wstring showModal() override;
    void showStatusBar() override;
    void beginWindowDrag() override;
    void endWindowDrag() override;
    void hideStatusBar() override;
    int getAlpha() override;
    void setAlpha(const std::wstring& alpha) override;
    void setBaseURL(const std::wstring& url) override;
    void setBGColor(const std::wstring& colour) override;
    int getHeight() override;
    void setHeight(const std::wstring& height) override;
    bool reserved39() override;
    void setTitle(const std::wstring& title) override;
    void setTitle2(const std::wstring& title) override;
    std::wstring getTitle() override;
    bool isVisible() override;
    void setVisible(const std::wstring& visible) override;
    int getWidth() override;
    void setWidth(const std::wstring& width) override;
    std::wstring getWindowState() override;
    int getX() override;
    void setX(const std::wstring& x) override;
    int getY() override;
    void setY(const std::wstring& y) override;
    void setMaximizeButton(bool enabled) override;
    void setMinimizeButton(bool enabled) override;
    void setSystemMenu(bool enabled) override;
    void close() override;
    void setBorderStyle(const std::wstring& style) override;
    void reserved57(const std::wstring& text) override;
    void setMouseMode(const std::wstring& mode) override;
    void reserved59(const std::wstring& mode) override;
    void reserved60(const std::wstring& mode) override;
    void setVariable(const std::wstring& name, const std::wstring& value) override;
    bool setScaleMode(int mode) override;
    bool setAlignMode(int mode) override;
    std::wstring getVariable(const std::wstring& name) override;
    bool loadMovie(int layer, const std::wstring& url) override;
    bool setBase(const std::wstring& url) override;
    bool setVariableChecked(const std::wstring& name, const std::wstring& value) override;
    void enableExitHandler() override;
    void addMenuSeparator(const std::wstring& menu) override;
    void addMenu(const std::wstring& menu) override;
    void addMenuItem(const std::wstring& menu, const std::wstring& item) override;
    void setMenuItemChecked(const std::wstring& menu, const std::wstring& item, bool checked) override;
    void setMenuItemEnabled(const std::wstring& menu, const std::wstring& item, bool enabled) override;
    void setMenuItemVisible(const std::wstring& menu, const std::wstring& item, bool visible) override;
    void removeMenu(const std::wstring& menu) override;
    void removeMenuItem(const std::wstring& menu, const std::wstring& item) override;
    void setMainMenuMode(const std::wstring& mode) override;
    void hideTrayIcon() override;
    void addTrayMenuSeparator() override;
    void addTrayMenuItem(const std::wstring& item) override;
    void setTrayMenuItemChecked(const std::wstring& item, bool checked) override;
    void setTrayMenuItemEnabled(const std::wstring& item, bool enabled) override;
    void setTrayMenuItemVisible(const std::wstring& item, bool visible) override;
    void removeTrayMenuItem(const std::wstring& item) override;
    void setTrayIcon(const std::wstring& iconPath) override;
    void showTrayBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& iconKind,
                         int timeoutMs, const std::wstring& callbackName) override;
    void showTrayIcon() override;
    void setTrayMenuMode(const std::wstring& mode) override;
    void setTrayTooltip(const std::wstring& tip) override;
    void disableContextMenu() override;
    void enableContextMenu() override;
    void addContextMenuSeparator() override;
    void addContextMenuItem(const std::wstring& item) override;
    void setContextMenuItemChecked(const std::wstring& item, bool checked) override;
    void setContextMenuItemEnabled(const std::wstring& item, bool enabled) override;
    void setContextMenuItemVisible(const std::wstring& item, bool visible) override;
    void removeContextMenuItem(const std::wstring& item) override;
    void setContextMenuMode(const std::wstring& mode) override;
    std::wstring getApplicationMenuTextA() override;
    void setApplicationMenuTextA(const std::wstring& text) override;
    std::wstring getApplicationMenuTextB() override;
    void setApplicationMenuTextB(const std::wstring& text) override;
    void setExitOnMouseMove(bool exits) override;
    void setExitOnKey(bool exits) override;
    bool sendInvokeText(const std::wstring& invokeText) override;
    bool setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) override;

private:
    friend struct FormThreadAccess;
    friend struct FormMessages;

    void deliverEvent(const EventCalls& calls);
    FormSize currentSize() const;

    bool startThread();
    void stopThread();
    static unsigned __stdcall threadMain(void* form);
    void threadPass();
    void finishFadeOut();
    void moveTo(int x, int y, int width, int height);

    const int32_t id_;
    HINSTANCE instance_;
    const HWND ownerWindow_;
    FormServices services_;
    HWND window_ = nullptr;
    HWND player_ = nullptr;
    HWND playerInput_ = nullptr;
    WNDPROC previousPlayerProc_ = nullptr;
    DWORD resourceHandlerCookie_ = 0;
    uint32_t styleFlags_ = 0;
    bool escapeCloses_ = true;
    bool altF4Closes_ = true;
    bool fadeIn_ = false;
    bool fadeOut_ = false;
    int fadeStepMs_ = 0;
    int targetAlpha_ = 0;
    std::atomic<int> currentAlpha_{0};
    std::atomic<int> appliedAlpha_{255};
    std::atomic<bool> ready_{false};
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> mainFormClosed_{false};
    bool playerCreated_ = false;
    int fixedPlayerWidth_ = 0;
    int fixedPlayerHeight_ = 0;
    uint32_t fixedPlayerBackground_ = 0;
    int leftButtonMode_ = 1;
    int middleButtonMode_ = 1;
    int rightButtonMode_ = 1;
    std::wstring title_;
    std::wstring flashVars_;
    bool exitHandlerEnabled_ = false;
    bool userCloseRequested_ = false;
    int mouseMode_ = 0;
    bool exitOnKey_ = false;
    bool exitOnMouseMove_ = false;
    bool screenSaverCursorSeen_ = false;
    POINT screenSaverCursor_ = {0, 0};

    // Size limits (setSizeLimits) and window dragging with a mouse button.
    bool sizeLimitsSet_ = false;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    bool correctingSize_ = false;
    bool windowDragEnabled_ = false;
    bool dragArmed_ = false;
    bool dragging_ = false;
    int dragStartCursorX_ = 0;
    int dragStartCursorY_ = 0;
    int dragStartLeft_ = 0;
    int dragStartTop_ = 0;

    // The status bar at the bottom of the form window, and the shape picture.
    bool statusBarShown_ = false;
    HWND statusBar_ = nullptr;
    HBITMAP shapeBitmap_ = nullptr;

    // The form thread and what only it touches while it runs.
    HANDLE thread_ = nullptr;
    unsigned threadId_ = 0;
    HANDLE quitEvent_ = nullptr;
    bool fadeInDone_ = false;
    bool fadeOutDone_ = false;
    FadeClock fadeInClock_;
    FadeClock fadeOutClock_;
};

// The window procedure of the form window class, and the one that a form installs on its player
// input window (passing on what it does not consume to the procedure it replaced).
LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK playerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the form window class for the instance: redraw on both size changes, the form window
// procedure, icon resource 107 of the instance, the arrow cursor, the window colour as background
// and menu name 142 (a number without a menu, so windows of the class get no class menu). False
// when the system refuses the class (also when it is registered already).
bool registerFormWindowClass(HINSTANCE instance);

// What a form does with the request text of its movie's flash call: the reply text to hand back
// to the player ("<string>...</string>"). Set once by the application; without one, the call
// returns nothing.
using FlashCallHandler = std::function<std::wstring(const std::wstring& request)>;
void setFlashCallHandler(FlashCallHandler handler);

// What the main form's window does when it is destroyed (stop the command thread, shut the
// modules down). Set once by the application.
void setMainWindowDestroyedHandler(std::function<void()> handler);

}  // namespace vyn::forms
