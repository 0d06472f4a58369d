#include "bridge/movie_delivery.h"

#include <vector>

#include "bridge/call_texts.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "sdk/form_interface.h"

namespace vyn::bridge {

bool deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter) {
    const std::wstring joined = joinText(splitText(argumentText, delimiter), kCallFieldSeparator);
    if (!form.flash9Ready) return form.setCallVariable(functionName, joined);
    if (functionName != kDispatchEventFunction) return form.sendInvokeText(eventCallbackText(functionName, joined));
    // An ActionScript 3 movie cannot read the call variable, so the record also comes through its
    // event callback, where its script library turns it into an event object for the listeners;
    // the variable stays for whatever reads it.
    const bool variableSet = form.setCallVariable(functionName, joined);
    const bool callbackSent = form.sendInvokeText(eventCallbackText(functionName, joined));
    return variableSet && callbackSent;
}

void callMovieFunction(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                       const std::wstring& delimiter) {
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    if (form.flash9Ready) form.sendInvokeText(invokeText(functionName, arguments));
    else form.setCallVariable(functionName, joinText(arguments, kCallFieldSeparator));
}

}  // namespace vyn::bridge
