// The two window procedures of a form: the form window's (class "VYNTARN3WINDOW") and the one a
// form installs on its player input window. They turn window messages into form behaviour
// (closing, sizing, dragging, keys, focus, fades) and into events for the movie.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>

#include "forms/form.h"
#include "forms/form_layout.h"
#include "forms/window_form_map.h"
#include "player/player_kit.h"
#include "util/multimedia_time.h"

namespace vyn::forms {

namespace {

constexpr UINT kTrayMessage = WM_USER + 1;       // 0x401: the tray icon's notifications
constexpr LPARAM kBalloonClicked = WM_USER + 5;  // 0x405: the balloon tip was clicked

// The message the shell broadcasts to every top-level window when it has made its notification
// area anew (Explorer restarted); 0 when it cannot be registered.
UINT taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

bool isRightButtonOrMenu(UINT message) {
    return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK ||
           message == WM_CONTEXTMENU;
}

void debugText(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    OutputDebugStringA(text);
}

RECT windowRectOf(HWND window) {
    RECT r = {};
    if (window) GetWindowRect(window, &r);
    return r;
}

// ----- Closing and keys ------------------------------------------------------------------------

// Alt+F4, in both procedures; the key is consumed in every case.
void altF4(Form& form) {
    if (form.input().exitHandlerEnabled) form.raiseAppExit();
    else if (form.input().altF4Closes) form.close();
}

void closeMessage(Form& form) {
    FormInput& input = form.input();
    if (!input.exitHandlerEnabled || !input.userCloseRequested) {
        form.dismiss();
    } else if (form.isMainForm()) {
        form.raiseAppExit();
        form.raiseFormClose();
    } else {
        // The movie decides what to do; until then it stops.
        form.player().stop();
        form.raiseFormClose();
    }
    input.userCloseRequested = false;
}

// ----- Place and size --------------------------------------------------------------------------

// A transparent form's player is a separate pop-up window: it follows the form window.
void movePlayerOfTransparentForm(Form& form) {
    HWND input = form.player().inputWindow();
    if (!form.transparent || !input || !form.window()) return;
    const RECT r = form.window().rect();
    SendMessageW(input, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
}

// WM_SIZE; true when the size was corrected to the limits and the message is consumed.
bool size(Form& form, WPARAM kind) {
    if (kind == SIZE_MAXIMIZED) form.raiseFormMaximize();
    else if (kind == SIZE_RESTORED) form.raiseFormRestore();

    // A minimised window's rectangle is its caption; correcting that would fight the minimise.
    if (kind != SIZE_MINIMIZED && form.window().correctSizeToLimits()) return true;

    form.player().layOut(form.window().playerArea(), form.window().hasStyle(kFixedPlayerSize));
    form.raiseFormResize();
    return false;
}

// Every edge of the work area that the window reaches, at every position change.
void edgeCheck(Form& form) {
    const RECT r = form.window().rect();
    RECT work = {};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
    if (r.left <= work.left) form.raiseEdgeHit(Edge::Left);
    if (r.right >= work.right) form.raiseEdgeHit(Edge::Right);
    if (r.top <= work.top) form.raiseEdgeHit(Edge::Top);
    if (r.bottom >= work.bottom) form.raiseEdgeHit(Edge::Bottom);
}

// True when the command is done with and must not reach the default handling.
bool systemCommand(Form& form, WPARAM command) {
    // Exact values only: commands with their low bits set (as the title bar sends some) match none
    // of them.
    switch (command) {
    case SC_CLOSE:
        form.input().userCloseRequested = true;
        break;
    case SC_MINIMIZE:
        return form.host().minimizeRequested(form.getId());
    case SC_MAXIMIZE:
        form.raiseFormMaximize();
        break;
    case SC_RESTORE:
        form.raiseFormRestore();
        break;
    default:
        break;
    }
    return false;
}

// ----- Mouse buttons on the player input window ------------------------------------------------

void showContextMenu(Form& form, HWND window, LPARAM position) {
    const RECT r = windowRectOf(window);
    form.host().showContextMenu(r.left + LOWORD(position), r.top + HIWORD(position));
}

void recordDragStart(Form& form, LPARAM position) {
    FormInput& input = form.input();
    const RECT r = windowRectOf(form.player().window());
    input.dragStartCursor = {GET_X_LPARAM(position) + r.left, GET_Y_LPARAM(position) + r.top};
    input.dragStartWindow = {r.left, r.top};
    input.dragging = true;
}

void startDrag(Form& form, LPARAM position) {
    if (!form.input().windowDragEnabled) {
        form.beginWindowDrag();
        if (form.transparent && form.player().window()) SetCapture(form.player().window());
    }
    if (form.input().dragArmed) recordDragStart(form, position);
}

void dragMove(Form& form, LPARAM position) {
    const FormInput& input = form.input();
    if (!input.dragging || !input.windowDragEnabled || !form.window()) return;
    const RECT r = form.window().rect();
    const int x = GET_X_LPARAM(position);
    const int y = GET_Y_LPARAM(position);
    MoveWindow(form.window().handle(), r.left + x - (input.dragStartCursor.x - input.dragStartWindow.x),
               r.top + y - (input.dragStartCursor.y - input.dragStartWindow.y), r.right - r.left, r.bottom - r.top,
               TRUE);
}

enum class Button { Left, Right, Middle };

// A button message on the player input window; true when it is consumed (result 0).
bool button(Form& form, HWND window, Button button, bool down, LPARAM position) {
    FormInput& input = form.input();
    const ButtonMode mode = button == Button::Left    ? input.leftButton
                            : button == Button::Right ? input.rightButton
                                                      : input.middleButton;
    static const char* const kDown[] = {"WM_LBUTTONDOWN\n", "WM_RBUTTONDOWN\n", "WM_MBUTTONDOWN\n"};
    static const char* const kUp[] = {"WM_LBUTTONUP\n", "WM_RBUTTONUP\n", "WM_MBUTTONUP\n"};
    const int index = static_cast<int>(button);
    if (mode == ButtonMode::Ignored) {  // the movie never sees the button
        OutputDebugStringA(down ? kDown[index] : kUp[index]);
        if (!down && button == Button::Right) {
            showContextMenu(form, window, position);
            return false;
        }
        return true;
    }
    if (mode == ButtonMode::Drags) {
        if (down) {
            startDrag(form, position);
        } else if (input.windowDragEnabled) {
            form.endWindowDrag();
            if (form.transparent) ReleaseCapture();
            if (button != Button::Right) input.dragging = false;
        }
        return true;
    }
    // To the movie.
    if (down) {
        if (button == Button::Left && input.dragArmed) {
            recordDragStart(form, position);
            SetCapture(form.window().handle());
        }
    } else if (button == Button::Left) {
        if (input.dragging) {
            input.dragging = false;
            ReleaseCapture();
        }
    } else if (button == Button::Right) {
        showContextMenu(form, window, position);
    }
    return false;
}

// A form that runs as a screen saver ends it on a key, a left click or a cursor movement in both
// directions from the first position seen, as screen savers do: the main form closes.
void endScreenSaver(Form& form) {
    if (form.isMainForm()) form.close();
    else form.host().closeMainForm();
}

bool screenSaverMouseMove(Form& form, LPARAM position) {
    FormInput& input = form.input();
    if (!input.exitOnMouseMove) return false;
    POINT p = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (HWND inputWindow = form.player().inputWindow()) ClientToScreen(inputWindow, &p);
    if (!input.screenSaverCursorSeen) {
        input.screenSaverCursorSeen = true;
        input.screenSaverCursor = p;
        return false;
    }
    return p.x != input.screenSaverCursor.x && p.y != input.screenSaverCursor.y;
}

// ----- The procedures --------------------------------------------------------------------------

LRESULT playerInputMessage(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FormPlayer& player = form.player();
    // The form is going with its window: the player only gets its own handling.
    if (form.window().going() && message != WM_NCDESTROY) return player.passOn(window, message, wParam, lParam);
    // The control shows a menu of its own on the right button: not while the application's context
    // menu opens on the same release.
    if (isRightButtonOrMenu(message)) player.letControlMenuShow(!form.host().contextMenuShows());
    switch (message) {
    case WM_MOVE:
        if (form.transparent && form.window()) player.cover(form.window().rect());
        OutputDebugStringW(L"subclass wm_move\n");
        break;
    // The focus messages go on to the control: it learns from them alone that it has the focus
    // (for its caret and its keys), a windowless one only through its container.
    case WM_SETFOCUS:
        debugText("setfocus child form %d\n", form.getId());
        break;
    case WM_KILLFOCUS: {
        HWND gaining = reinterpret_cast<HWND>(wParam);
        if (gaining != form.window().handle() && gaining != player.innerWindow()) form.raiseFormChangeFocus(false);
        debugText("killfocus child form %d\n", form.getId());
        break;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        if (form.input().exitOnKey) {
            endScreenSaver(form);
            return 0;
        }
        if (wParam == VK_ESCAPE && form.input().escapeCloses) form.dismiss();
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            altF4(form);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (screenSaverMouseMove(form, lParam)) {
            endScreenSaver(form);
            return 0;
        }
        dragMove(form, lParam);
        break;
    case WM_LBUTTONDOWN:
        if (form.input().exitOnKey) {
            endScreenSaver(form);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        const Button which = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)   ? Button::Left
                             : (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) ? Button::Right
                                                                                      : Button::Middle;
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        // The handling may close the form and take the player away: the replaced procedure is
        // read before that.
        const WNDPROC previous = player.previousProcedure();
        if (button(form, window, which, down, lParam)) return 0;
        return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_NCDESTROY: {
        const WNDPROC previous = player.previousProcedure();
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        player.inputWindowDestroyed();
        return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        break;
    }
    return player.passOn(window, message, wParam, lParam);
}

LRESULT formWindowMessage(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // While the window is being destroyed, the main form's destruction waits for the command
    // thread and handles the messages other threads send meanwhile: they meet a form that is half
    // gone and get the default handling only, never the form's or the movie's.
    if (form.window().going() && message != WM_NCDESTROY) return DefWindowProcW(window, message, wParam, lParam);
    if (message == taskbarCreatedMessage() && message != 0) {
        if (form.isMainForm()) form.host().taskbarCreated();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_DESTROY:
        form.window().destroying();
        if (form.isMainForm()) form.host().mainWindowDestroyed();
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form.formWindowDestroyed();
        break;
    case WM_TIMER:
        if (wParam == FadeAnimation::kTimerId) {
            form.fade().timerFired(window, util::multimediaTime());
            return 0;
        }
        break;
    case WM_MOVE:
    case WM_MOVING:
        movePlayerOfTransparentForm(form);
        form.raiseFormReposition();
        break;
    case WM_SIZE:
        if (size(form, wParam)) return 1;
        break;
    case WM_SETFOCUS:
        form.raiseFormChangeFocus(true);
        debugText("setfocus main form %d\n", form.getId());
        return 0;
    case WM_KILLFOCUS: {
        HWND gaining = reinterpret_cast<HWND>(wParam);
        if (gaining != form.player().inputWindow() && gaining != form.player().innerWindow())
            form.raiseFormChangeFocus(false);
        debugText("killfocus main form %d\n", form.getId());
        return 0;
    }
    case WM_PAINT:
        OutputDebugStringW(L"WM_PAINT");
        form.window().paint(form.window().hasStyle(kFixedPlayerSize) && form.player().created(),
                            form.player().fixedBackground(), form.isReady());
        form.host().formPainted(form);
        return 0;
    case WM_CLOSE:
        closeMessage(form);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATEAPP:
        form.raiseAppChangeFocus(wParam == 1);
        break;
    case WM_GETMINMAXINFO: {
        const FormWindow::SizeLimits& limits = form.window().sizeLimits();
        if (limits.set) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {limits.minWidth, limits.minHeight};
            info->ptMaxTrackSize = {limits.maxWidth, limits.maxHeight};
        }
        break;
    }
    case WM_WINDOWPOSCHANGED:
        edgeCheck(form);
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->hwndFrom == form.player().window() && header->code == player::kFlashCallCode) {
            const auto* call = reinterpret_cast<const player::FlashCallNotify*>(lParam);
            if (call->request) {
                const std::wstring reply = form.host().flashCall(form, call->request);
                if (!reply.empty()) player::setReturnValue(header->hwndFrom, reply.c_str());
            }
            return 1;
        }
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && form.input().escapeCloses) form.dismiss();
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            altF4(form);
            return 0;
        }
        break;
    case WM_COMMAND:
        // A menu's command has the code 0 and no window; a child control's notification (an
        // extension's button: code 0 too for a click) names the control in lParam, and an
        // accelerator has the code 1. Neither is a menu item's.
        if (HIWORD(wParam) == 0 && lParam == 0) form.host().menuItemChosen(form, LOWORD(wParam));
        break;
    case WM_SYSCOMMAND:
        if (systemCommand(form, wParam)) return 0;
        break;
    case WM_INITMENU:
        if (reinterpret_cast<HMENU>(wParam) == GetMenu(window)) {
            form.host().menuBarOpening(form, reinterpret_cast<HMENU>(wParam));
            OutputDebugStringW(L"WM_INITMENU\n");
        }
        break;
    case WM_SIZING:
        form.raiseFormReposition();
        break;
    case WM_DROPFILES:
        form.filesDropped(reinterpret_cast<HDROP>(wParam));
        return 0;
    case kTrayMessage:
        if (form.isMainForm()) form.host().trayMessage(form, wParam, lParam);
        if (lParam == kBalloonClicked) form.callMovieFunction(form.host().balloonCallback(), L"", L"");
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK playerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Form* form = formOfPlayerWindow(window);
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    return playerInputMessage(*form, window, message, wParam, lParam);
}

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    Form* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);  // the hidden owner window
    return formWindowMessage(*form, window, message, wParam, lParam);
}

}  // namespace vyn::forms
