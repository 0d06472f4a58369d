#include "bridge/movie_delivery.h"

#include <vector>

#include "bridge/call_texts.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "sdk/form_interface.h"

namespace vyn::bridge {

Transport deliveryTransport(const std::wstring& functionName, bool flash9Ready) {
    return flash9Ready && functionName != kDispatchEventFunction ? Transport::EventCallback : Transport::CallVariable;
}

bool alsoThroughEventCallback(const std::wstring& functionName, bool flash9Ready) {
    return flash9Ready && functionName == kDispatchEventFunction;
}

Transport functionCallTransport(bool flash9Ready) { return flash9Ready ? Transport::Invoke : Transport::CallVariable; }

bool deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter) {
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    const std::wstring joined = joinText(arguments, kCallFieldSeparator);
    const Transport transport = deliveryTransport(functionName, form.flash9Ready);
    if (transport == Transport::EventCallback) return form.sendInvokeText(eventCallbackText(functionName, joined));
    const bool variableSet = form.setCallVariable(functionName, joined);
    if (!alsoThroughEventCallback(functionName, form.flash9Ready)) return variableSet;
    // An ActionScript 3 movie cannot read the call variable, so the record also comes through its
    // event callback, where its script library turns it into an event object for the listeners;
    // the variable stays for whatever reads it.
    const bool callbackSent = form.sendInvokeText(eventCallbackText(functionName, joined));
    return variableSet && callbackSent;
}

void callMovieFunction(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                       const std::wstring& delimiter) {
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    const Transport transport = functionCallTransport(form.flash9Ready);
    if (transport == Transport::Invoke) form.sendInvokeText(invokeText(functionName, arguments));
    else form.setCallVariable(functionName, joinText(arguments, kCallFieldSeparator));
}

}  // namespace vyn::bridge
