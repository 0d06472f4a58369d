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

Transport functionCallTransport(bool flash9Ready) { return flash9Ready ? Transport::Invoke : Transport::CallVariable; }

bool deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter) {
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    const std::wstring joined = joinText(arguments, kCallFieldSeparator);
    const Transport transport = deliveryTransport(functionName, form.flash9Ready);
    return transport == Transport::EventCallback ? form.sendInvokeText(eventCallbackText(functionName, joined))
                                                 : form.setCallVariable(functionName, joined);
}

void callMovieFunction(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                       const std::wstring& delimiter) {
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    const Transport transport = functionCallTransport(form.flash9Ready);
    if (transport == Transport::Invoke) form.sendInvokeText(invokeText(functionName, arguments));
    else form.setCallVariable(functionName, joinText(arguments, kCallFieldSeparator));
}

}  // namespace vyn::bridge
