// A form that does nothing but record what reaches its movie through the two low-level senders.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sdk/form_interface.h"

namespace vyn::testing {

// Stands in for a real form wherever a test needs a FormInterface without a window or a player.
// Calls to the two senders are kept in the order they arrive, and the answer they give is chosen
// by the test; the remaining operations return a fixed neutral value or do nothing. Since each
// method is marked override, a signature changed in the interface stops this class from compiling
// until it is adapted.
class FakeForm : public FormInterface {
public:
    // The name and the transparency are members of the base class, which a derived class cannot
    // name in its initialiser list, so they are assigned in the body. With the default arguments,
    // a form without arguments has id 0, the name "form" and no transparency.
    explicit FakeForm(int id = 0, std::wstring formName = L"form", bool isTransparent = false) : id_(id) {
        name = std::move(formName);
        transparent = isTransparent;
    }

    // One entry per call into the movie: "invoke:" + the invoke text, or "variable:" + the
    // function name + "|" + the joined arguments.
    std::vector<std::wstring> sent;
    // What the senders report back.
    bool senderResult = true;

    // Reports the id from construction. It is independent of the key under which a test registers
    // the form.
    int getId() override { return id_; }
    // The text is recorded before the result is returned, so a call that is reported as failed
    // leaves its entry too. A test can therefore set senderResult to false and still see what was
    // tried.
    bool sendInvokeText(const std::wstring& invokeText) override {
        sent.push_back(L"invoke:" + invokeText);
        return senderResult;
    }
    // Name and arguments share one entry: the function f with the joined arguments x gives
    // "variable:f|x". The arguments come already joined and are kept as they are.
    bool setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) override {
        sent.push_back(L"variable:" + functionName + L"|" + joinedArguments);
        return senderResult;
    }

    // Every other operation has no effect here.
    HWND getWindow() override { return nullptr; }
    HINSTANCE getInstance() override { return nullptr; }
    // There is no player behind this form, so the window handle is null, as are the form's own
    // window and its instance. Code under test must not depend on a real window.
    HWND getPlayerWindow() override { return nullptr; }
    bool isTopmost() override { return false; }
    // Points to a literal, which lives as long as the program; the caller gets an empty text and
    // not a null pointer.
    const wchar_t* getDefinedTitle() override { return L""; }
    void setShapeFromFileAt(const std::wstring& path, int x, int y) override {}
    // Does not pass through the recording senders, so a call made this way leaves no entry in the
    // sent list. The same goes for the second variant below.
    void callMovieFunction(const std::wstring& name, const std::wstring& argumentText,
                           const std::wstring& delimiter) override {}
    void callMovieFunction2(const std::wstring& name, const std::wstring& argumentText,
                            const std::wstring& delimiter) override {}
    void setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight, const std::wstring& minWidth,
                       const std::wstring& minHeight) override {}
    void disableFileDrop() override {}
    void enableFileDrop() override {}
    void gotoFrame(const std::wstring& frame) override {}
    void gotoLabel(const std::wstring& label) override {}
    void hide() override {}
    void clearShape() override {}
    void setTitleBarHidden(const std::wstring& hidden) override {}
    void maximize() override {}
    void minimize() override {}
    void restore() override {}
    void focus() override {}
    void setStatusText(const std::wstring& text) override {}
    void shake(const std::wstring& count) override {}
    void show() override {}
    void reserved25(const std::wstring& text) override {}
    void reserved26(const std::wstring& text) override {}
    void setShapeFromFile(const std::wstring& path) override {}
    // Returns at once with an empty text instead of waiting for the form to be closed, so a test
    // that reaches it does not block.
    std::wstring showModal() override { return {}; }
    void showStatusBar() override {}
    void beginWindowDrag() override {}
    void endWindowDrag() override {}
    void hideStatusBar() override {}
    int getAlpha() override { return 0; }
    void setAlpha(const std::wstring& alpha) override {}
    void setBaseURL(const std::wstring& url) override {}
    void setBGColor(const std::wstring& colour) override {}
    int getHeight() override { return 0; }
    // Nothing is stored: after setting a height the getter still gives 0. The same holds for
    // width, position, alpha, title and visibility, so a test cannot check a setter through its
    // getter.
    void setHeight(const std::wstring& height) override {}
    bool reserved39() override { return false; }
    void setTitle(const std::wstring& title) override {}
    void setTitle2(const std::wstring& title) override {}
    std::wstring getTitle() override { return {}; }
    // Stays false even after a call to show, since no state is kept.
    bool isVisible() override { return false; }
    void setVisible(const std::wstring& visible) override {}
    int getWidth() override { return 0; }
    void setWidth(const std::wstring& width) override {}
    std::wstring getWindowState() override { return {}; }
    int getX() override { return 0; }
    void setX(const std::wstring& x) override {}
    int getY() override { return 0; }
    void setY(const std::wstring& y) override {}
    void setMaximizeButton(bool enabled) override {}
    void setMinimizeButton(bool enabled) override {}
    void setSystemMenu(bool enabled) override {}
    // Neither destroys the form nor removes it from a registry; the test that created it remains
    // its owner.
    void close() override {}
    void setBorderStyle(const std::wstring& style) override {}
    void reserved57(const std::wstring& text) override {}
    void setMouseMode(const std::wstring& mode) override {}
    void reserved59(const std::wstring& mode) override {}
    void reserved60(const std::wstring& mode) override {}
    // Not recorded, unlike setCallVariable, although both names speak of a variable. Only that
    // other method reaches the sent list.
    void setVariable(const std::wstring& name, const std::wstring& value) override {}
    bool setScaleMode(int mode) override { return false; }
    bool setAlignMode(int mode) override { return false; }
    std::wstring getVariable(const std::wstring& name) override { return {}; }
    bool loadMovie(int layer, const std::wstring& url) override { return false; }
    bool setBase(const std::wstring& url) override { return false; }
    // The false here is fixed and does not follow senderResult, and so it is with the scale,
    // align, base and movie-loading calls. A test that needs one of them to succeed has to
    // override it in a class of its own.
    bool setVariableChecked(const std::wstring& name, const std::wstring& value) override { return false; }
    void enableExitHandler() override {}
    void addMenuSeparator(const std::wstring& menu) override {}
    void addMenu(const std::wstring& menu) override {}
    void addMenuItem(const std::wstring& menu, const std::wstring& item) override {}
    void setMenuItemChecked(const std::wstring& menu, const std::wstring& item, bool checked) override {}
    void setMenuItemEnabled(const std::wstring& menu, const std::wstring& item, bool enabled) override {}
    void setMenuItemVisible(const std::wstring& menu, const std::wstring& item, bool visible) override {}
    void removeMenu(const std::wstring& menu) override {}
    void removeMenuItem(const std::wstring& menu, const std::wstring& item) override {}
    void setMainMenuMode(const std::wstring& mode) override {}
    void hideTrayIcon() override {}
    void addTrayMenuSeparator() override {}
    void addTrayMenuItem(const std::wstring& item) override {}
    void setTrayMenuItemChecked(const std::wstring& item, bool checked) override {}
    void setTrayMenuItemEnabled(const std::wstring& item, bool enabled) override {}
    void setTrayMenuItemVisible(const std::wstring& item, bool visible) override {}
    void removeTrayMenuItem(const std::wstring& item) override {}
    void setTrayIcon(const std::wstring& iconPath) override {}
    // The callback name is dropped with the other arguments, so no call back into the movie
    // follows.
    void showTrayBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& iconKind,
                         int timeoutMs, const std::wstring& callbackName) override {}
    void showTrayIcon() override {}
    void setTrayMenuMode(const std::wstring& mode) override {}
    void setTrayTooltip(const std::wstring& tip) override {}
    void disableContextMenu() override {}
    void enableContextMenu() override {}
    void addContextMenuSeparator() override {}
    void addContextMenuItem(const std::wstring& item) override {}
    void setContextMenuItemChecked(const std::wstring& item, bool checked) override {}
    void setContextMenuItemEnabled(const std::wstring& item, bool enabled) override {}
    void setContextMenuItemVisible(const std::wstring& item, bool visible) override {}
    void removeContextMenuItem(const std::wstring& item) override {}
    void setContextMenuMode(const std::wstring& mode) override {}
    // Gives an empty text even after the matching setter; the second pair below behaves alike.
    std::wstring getApplicationMenuTextA() override { return {}; }
    void setApplicationMenuTextA(const std::wstring& text) override {}
    std::wstring getApplicationMenuTextB() override { return {}; }
    void setApplicationMenuTextB(const std::wstring& text) override {}
    void setExitOnMouseMove(bool exits) override {}
    void setExitOnKey(bool exits) override {}

private:
    // Set once by the constructor, with no way to change it afterwards.
    int id_;
};

}  // namespace vyn::testing
