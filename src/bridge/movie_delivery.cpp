/*
 * Carries calls from the runtime into one form's movie. Both senders split the argument text, let
 * a small function of the form's flags and the function name choose the transport, and hand the
 * finished text to the form's own senders. Each attempt is reported to the bridge trace when there
 * is one, with the sender's result.
 */
#include "bridge/movie_delivery.h"

#include <vector>

#include "bridge/bridge_trace.h"
#include "bridge/call_texts.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "sdk/form_interface.h"

namespace vyn::bridge {

Transport deliveryTransport(const std::wstring& functionName, bool flash9Ready) {
    return flash9Ready && functionName != kDispatchEventFunction ? Transport::EventCallback : Transport::CallVariable;
}

bool alsoThroughEventCallback(const std::wstring& functionName, bool flash9Ready, bool recordsThroughCallback) {
    return flash9Ready && recordsThroughCallback && functionName == kDispatchEventFunction;
}

Transport functionCallTransport(bool flash9Ready) { return flash9Ready ? Transport::Invoke : Transport::CallVariable; }

bool deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter) {
    // Splitting and joining again swaps the event's own delimiter for the protocol's: "a|b" with
    // "|" becomes "a!}}v{}!b". An empty argument text still counts as one empty argument.
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    const std::wstring joined = joinText(arguments, kCallFieldSeparator);
    const Transport transport = deliveryTransport(functionName, form.flash9Ready);
    BridgeTrace* trace = bridgeTrace();
    if (transport == Transport::EventCallback) {
        const bool sent = form.sendInvokeText(eventCallbackText(functionName, joined));
        if (trace) trace->delivered(form.getId(), functionName, arguments, transport, sent);
        return sent;
    }
    const bool variableSet = form.setCallVariable(functionName, joined);
    if (trace) trace->delivered(form.getId(), functionName, arguments, transport, variableSet);
    // Decided from the same flags as the transport, so only a record call gets past this line;
    // handler calls have already returned or end here with the variable's result.
    if (!alsoThroughEventCallback(functionName, form.flash9Ready, form.recordsThroughCallback)) return variableSet;
    // An ActionScript 3 movie cannot read the call variable, so a movie whose library asked for it
    // gets the record through its event callback too, and turns it into an event object for the
    // listeners; the variable stays for whatever reads it.
    const bool callbackSent = form.sendInvokeText(eventCallbackText(functionName, joined));
    if (trace) trace->delivered(form.getId(), functionName, arguments, Transport::EventCallback, callbackSent);
    // Both sends have been tried by now: a failed variable does not hold back the callback, but it
    // does make the whole delivery false.
    return variableSet && callbackSent;
}

void callMovieFunction(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                       const std::wstring& delimiter) {
    const std::vector<std::wstring> arguments = splitText(argumentText, delimiter);
    const Transport transport = functionCallTransport(form.flash9Ready);
    // An invoke takes the arguments as separate strings, while the call variable needs them joined
    // into one text. The result reaches only the trace, as the caller gets none.
    const bool ok = transport == Transport::Invoke
                        ? form.sendInvokeText(invokeText(functionName, arguments))
                        : form.setCallVariable(functionName, joinText(arguments, kCallFieldSeparator));
    if (BridgeTrace* trace = bridgeTrace()) trace->delivered(form.getId(), functionName, arguments, transport, ok);
}

}  // namespace vyn::bridge
