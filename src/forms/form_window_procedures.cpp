// The two window procedures of a form: the form window's (class "VYNTARN3WINDOW") and the one a
// form installs on its player input window. They turn window messages into form behaviour
// (closing, sizing, dragging, keys, focus) and into events for the movie.
#include "forms/form.h"

#include <windowsx.h>

#include <cstdio>
#include "forms/form_layout.h"
#include "forms/window_form_map.h"
#include "modules/module_registry.h"
#include "player/player_kit.h"

namespace vyn::forms {

namespace {

constexpr UINT kTrayMessage = WM_USER + 1;       // 0x401: the tray icon's notifications
constexpr LPARAM kBalloonClicked = WM_USER + 5;  // 0x405: the balloon tip was clicked

FlashCallHandler& flashCallHandler() {
    static FlashCallHandler handler;
    return handler;
}

std::function<void()>& mainWindowDestroyedHandler() {
    static std::function<void()> handler;
    return handler;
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

}  // namespace

// Message handling with access to the form's private state; every handler runs on the
// user-interface thread.
struct FormMessages {
    // The player's inner window, when it has one distinct from the player window.
    static HWND innerWindow(Form& form) {
        HWND inner = nullptr;
        if (form.player_ && SUCCEEDED(player::getInnerWindow(form.player_, &inner))) return inner;
        return nullptr;
    }

    // Alt+F4, in both procedures; the key is consumed in every case.
    static void altF4(Form& form) {
        if (form.exitHandlerEnabled_) form.raiseAppExit();
        else if (form.altF4Closes_) form.close();
    }

    static void closeMessage(Form& form) {
        if (!form.exitHandlerEnabled_ || !form.userCloseRequested_) {
            form.dismiss();
        } else if (form.isMainForm()) {
            form.raiseAppExit();
            form.raiseFormClose();
        } else {
            // The movie decides what to do; until then it stops.
            if (form.playerInput_) player::stop(form.playerInput_);
            form.raiseFormClose();
        }
        form.userCloseRequested_ = false;
    }

    // The pop-up player of a transparent form covers the form window's rectangle on the screen.
    static void coverFormWindow(Form& form) {
        if (!form.player_ || !form.window_) return;
        const RECT r = windowRectOf(form.window_);
        MoveWindow(form.player_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }

    // A transparent form's player is a separate pop-up window: it follows the form window.
    static void movePlayerOfTransparentForm(Form& form) {
        if (!form.transparent || !form.playerInput_ || !form.window_) return;
        const RECT r = windowRectOf(form.window_);
        SendMessageW(form.playerInput_, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    }

    // WM_SIZE; true when the size was corrected to the limits and the message is consumed.
    static bool size(Form& form, WPARAM kind) {
        HWND window = form.window_;
        if (kind == SIZE_MAXIMIZED) form.raiseFormMaximize();
        else if (kind == SIZE_RESTORED) form.raiseFormRestore();

        // A minimised window's rectangle is its caption; correcting that would fight the
        // minimise. The correcting move sends a WM_SIZE of its own, which must not correct again:
        // limits that contradict each other (a minimum above the maximum) would otherwise
        // recurse without end.
        if (form.sizeLimitsSet_ && kind != SIZE_MINIMIZED && !form.correctingSize_) {
            const RECT r = windowRectOf(window);
            const int width = r.right - r.left;
            const int height = r.bottom - r.top;
            int newWidth = width;
            int newHeight = height;
            if (width < form.minWidth_) newWidth = form.minWidth_;
            else if (width > form.maxWidth_) newWidth = form.maxWidth_;
            if (height < form.minHeight_) newHeight = form.minHeight_;
            else if (height > form.maxHeight_) newHeight = form.maxHeight_;
            if (newWidth != width || newHeight != height) {
                form.correctingSize_ = true;
                MoveWindow(window, r.left, r.top, newWidth, newHeight, TRUE);
                form.correctingSize_ = false;
                return true;
            }
        }

        RECT client = {};
        GetClientRect(window, &client);
        if (form.statusBarShown_ && form.statusBar_) {
            SendMessageW(form.statusBar_, WM_SIZE, 0, 0);
            RECT bar = {};
            GetClientRect(form.statusBar_, &bar);
            client.bottom -= bar.bottom - bar.top;
        }
        if (form.player_) {
            // A transparent form's pop-up player sent to (0, 0) here snaps back at once: its own
            // WM_MOVE puts it over the form window again.
            if (form.styleFlags_ & kFixedPlayerSize) {
                MoveWindow(form.player_, client.right / 2 - form.fixedPlayerWidth_ / 2,
                           client.bottom / 2 - form.fixedPlayerHeight_ / 2, form.fixedPlayerWidth_,
                           form.fixedPlayerHeight_, TRUE);
            } else {
                MoveWindow(form.player_, 0, 0, client.right, client.bottom, TRUE);
            }
        }
        form.raiseFormResize();
        return false;
    }

    // Every edge of the work area that the window reaches, at every position change.
    static void edgeCheck(Form& form) {
        const RECT r = windowRectOf(form.window_);
        RECT work = {};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
        if (r.left <= work.left) form.raiseEdgeHit(Edge::Left);
        if (r.right >= work.right) form.raiseEdgeHit(Edge::Right);
        if (r.top <= work.top) form.raiseEdgeHit(Edge::Top);
        if (r.bottom >= work.bottom) form.raiseEdgeHit(Edge::Bottom);
    }

    static void paint(Form& form, HWND window) {
        OutputDebugStringW(L"WM_PAINT");
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (!dc) return;
        if ((form.styleFlags_ & kFixedPlayerSize) && form.playerCreated_) {
            RECT client = {};
            GetClientRect(window, &client);
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(form.fixedPlayerBackground_));
            HGDIOBJ previous = SelectObject(dc, brush);
            Rectangle(dc, client.left, client.top, client.right, client.bottom);
            SelectObject(dc, previous);
            DeleteObject(brush);
        }
        if ((form.styleFlags_ & kShaped) && form.isReady() && form.shapeBitmap_) {
            BITMAP info = {};
            GetObjectW(form.shapeBitmap_, sizeof info, &info);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(memory, form.shapeBitmap_);
            BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
        EndPaint(window, &ps);
    }

    static void systemCommand(Form& form, WPARAM command) {
        // Exact values only: commands with their low bits set (as the title bar sends some) match
        // none of them.
        switch (command) {
        case SC_CLOSE:
            form.userCloseRequested_ = true;
            break;
        case SC_MINIMIZE:
            if (form.services_.host) form.services_.host->minimizeRequested(form.id_);
            break;
        case SC_MAXIMIZE:
            form.raiseFormMaximize();
            break;
        case SC_RESTORE:
            form.raiseFormRestore();
            break;
        default:
            break;
        }
    }

    // ----- Mouse buttons on the player input window -------------------------------------------

    static void showContextMenu(Form& form, HWND window, LPARAM position) {
        if (!form.services_.host) return;
        const RECT r = windowRectOf(window);
        form.services_.host->showContextMenu(r.left + LOWORD(position), r.top + HIWORD(position));
    }

    static void recordDragStart(Form& form, LPARAM position) {
        const RECT r = windowRectOf(form.player_);
        form.dragStartCursorX_ = GET_X_LPARAM(position) + r.left;
        form.dragStartCursorY_ = GET_Y_LPARAM(position) + r.top;
        form.dragStartLeft_ = r.left;
        form.dragStartTop_ = r.top;
        form.dragging_ = true;
    }

    static void startDrag(Form& form, LPARAM position) {
        if (!form.windowDragEnabled_) {
            form.beginWindowDrag();
            if (form.transparent && form.player_) SetCapture(form.player_);
        }
        if (form.dragArmed_) recordDragStart(form, position);
    }

    static void dragMove(Form& form, LPARAM position) {
        if (!form.dragging_ || !form.windowDragEnabled_ || !form.window_) return;
        const RECT r = windowRectOf(form.window_);
        const int x = GET_X_LPARAM(position);
        const int y = GET_Y_LPARAM(position);
        MoveWindow(form.window_, r.left + x - (form.dragStartCursorX_ - form.dragStartLeft_),
                   r.top + y - (form.dragStartCursorY_ - form.dragStartTop_), r.right - r.left, r.bottom - r.top, TRUE);
    }

    enum class Button { Left, Right, Middle };

    // A button message on the player input window; true when it is consumed (result 0).
    static bool button(Form& form, HWND window, Button button, bool down, LPARAM position) {
        const int mode = button == Button::Left    ? form.leftButtonMode_
                         : button == Button::Right ? form.rightButtonMode_
                                                   : form.middleButtonMode_;
        static const char* const kDown[] = {"WM_LBUTTONDOWN\n", "WM_RBUTTONDOWN\n", "WM_MBUTTONDOWN\n"};
        static const char* const kUp[] = {"WM_LBUTTONUP\n", "WM_RBUTTONUP\n", "WM_MBUTTONUP\n"};
        const int index = static_cast<int>(button);
        if (mode == 1) {  // ignored: the movie never sees the button
            OutputDebugStringA(down ? kDown[index] : kUp[index]);
            if (!down && button == Button::Right) {
                showContextMenu(form, window, position);
                return false;
            }
            return true;
        }
        if (mode == 2) {  // the button drags the window
            if (down) {
                startDrag(form, position);
            } else if (form.windowDragEnabled_) {
                form.endWindowDrag();
                if (form.transparent) ReleaseCapture();
                if (button != Button::Right) form.dragging_ = false;
            }
            return true;
        }
        // To the movie.
        if (down) {
            if (button == Button::Left && form.dragArmed_) {
                recordDragStart(form, position);
                SetCapture(form.window_);
            }
        } else if (button == Button::Left) {
            if (form.dragging_) {
                form.dragging_ = false;
                ReleaseCapture();
            }
        } else if (button == Button::Right) {
            showContextMenu(form, window, position);
        }
        return false;
    }

    // A form that runs as a screen saver ends it on a key, a left click or a cursor movement in
    // both directions from the first position seen, as screen savers do: the main form closes.
    static void endScreenSaver(Form& form) {
        FormInterface* main = form.isMainForm()         ? &form
                              : form.services_.registry ? form.services_.registry->findForm(0)
                                                        : nullptr;
        if (main) main->close();
    }

    static bool screenSaverMouseMove(Form& form, LPARAM position) {
        if (!form.exitOnMouseMove_) return false;
        POINT p = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
        if (form.playerInput_) ClientToScreen(form.playerInput_, &p);
        if (!form.screenSaverCursorSeen_) {
            form.screenSaverCursorSeen_ = true;
            form.screenSaverCursor_ = p;
            return false;
        }
        return p.x != form.screenSaverCursor_.x && p.y != form.screenSaverCursor_.y;
    }

    static LRESULT passOn(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const WNDPROC previous = form.previousPlayerProc_;
        return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
    }

    static LRESULT player(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_MOVE:
            if (form.transparent) coverFormWindow(form);
            OutputDebugStringW(L"subclass wm_move\n");
            break;
        case WM_SETFOCUS:
            debugText("setfocus child form %d\n", form.id_);
            return 0;
        case WM_KILLFOCUS: {
            HWND gaining = reinterpret_cast<HWND>(wParam);
            if (gaining != form.window_ && gaining != innerWindow(form)) form.raiseFormChangeFocus(false);
            debugText("killfocus child form %d\n", form.id_);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            if (form.exitOnKey_) {
                endScreenSaver(form);
                return 0;
            }
            if (wParam == VK_ESCAPE && form.escapeCloses_) form.dismiss();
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
            if (form.exitOnKey_) {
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
            // The handling may close the form; the replaced procedure is read before that.
            const WNDPROC previous = form.previousPlayerProc_;
            if (button(form, window, which, down, lParam)) return 0;
            return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                            : DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_NCDESTROY: {
            const WNDPROC previous = form.previousPlayerProc_;
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            form.playerInputWindowDestroyed();
            return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                            : DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            break;
        }
        return passOn(form, window, message, wParam, lParam);
    }

    static LRESULT formWindow(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_DESTROY:
            if (form.isMainForm() && mainWindowDestroyedHandler()) mainWindowDestroyedHandler()();
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            form.formWindowDestroyed();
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
            debugText("setfocus main form %d\n", form.id_);
            return 0;
        case WM_KILLFOCUS: {
            HWND gaining = reinterpret_cast<HWND>(wParam);
            if (gaining != form.playerInput_ && gaining != innerWindow(form)) form.raiseFormChangeFocus(false);
            debugText("killfocus main form %d\n", form.id_);
            return 0;
        }
        case WM_PAINT:
            paint(form, window);
            return 0;
        case WM_CLOSE:
            closeMessage(form);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_ACTIVATEAPP:
            form.raiseAppChangeFocus(wParam == 1);
            break;
        case WM_GETMINMAXINFO:
            if (form.sizeLimitsSet_) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = {form.minWidth_, form.minHeight_};
                info->ptMaxTrackSize = {form.maxWidth_, form.maxHeight_};
            }
            break;
        case WM_WINDOWPOSCHANGED:
            edgeCheck(form);
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->hwndFrom == form.player_ && header->code == player::kFlashCallCode) {
                const auto* call = reinterpret_cast<const player::FlashCallNotify*>(lParam);
                if (flashCallHandler() && call->request) {
                    const std::wstring reply = flashCallHandler()(call->request);
                    player::setReturnValue(header->hwndFrom, reply.c_str());
                }
                return 1;
            }
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && form.escapeCloses_) form.dismiss();
            break;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4) {
                altF4(form);
                return 0;
            }
            break;
        case WM_COMMAND:
            if (HIWORD(wParam) == 0 && form.services_.host) form.services_.host->menuItemChosen(form, LOWORD(wParam));
            break;
        case WM_SYSCOMMAND:
            systemCommand(form, wParam);
            break;
        case WM_INITMENU:
            if (reinterpret_cast<HMENU>(wParam) == GetMenu(window)) {
                if (form.services_.host) form.services_.host->menuBarOpening(form, reinterpret_cast<HMENU>(wParam));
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
            if (form.isMainForm() && form.services_.host) form.services_.host->trayMessage(form, wParam, lParam);
            if (lParam == kBalloonClicked && form.services_.host) {
                const std::wstring callback = form.services_.host->balloonCallback();
                form.callMovieFunction(callback, L"", L"");
            }
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

LRESULT CALLBACK playerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Form* form = formOfPlayerWindow(window);
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    return FormMessages::player(*form, window, message, wParam, lParam);
}

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    Form* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);  // the hidden owner window
    return FormMessages::formWindow(*form, window, message, wParam, lParam);
}

bool registerFormWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = formWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(107));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(142);
    windowClass.lpszClassName = kFormWindowClass;
    return RegisterClassExW(&windowClass) != 0;
}

void setFlashCallHandler(FlashCallHandler handler) { flashCallHandler() = std::move(handler); }
void setMainWindowDestroyedHandler(std::function<void()> handler) { mainWindowDestroyedHandler() = std::move(handler); }

}  // namespace vyn::forms
