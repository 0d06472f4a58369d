// Calls from the runtime into the movie of one form, by the transport that suits the movie.
//
// A form's own deliverToMovie and callMovieFunction call these with itself; the low-level
// senders are the form's sendInvokeText and setCallVariable, so nothing here touches a window.
#pragma once

#include <string>

namespace vyn {
class FormInterface;
}

namespace vyn::bridge {

// The ways a call reaches a movie.
enum class Transport {
    CallVariable,   // the movie variable "vyn.__callFunction", which the bridge movie watches
    EventCallback,  // an invoke of the movie's ExternalInterface callback "VYNAS3EVENTCALLBACK"
    Invoke,         // an invoke of the called function itself, one string per argument
};

// The transport deliverToMovie takes for a call of that function into a movie that has, or has
// not, declared itself an ActionScript 3 movie.
Transport deliveryTransport(const std::wstring& functionName, bool flash9Ready);
// Whether deliverToMovie sends the call through the movie's event callback as well as by its
// transport: the event records, for an ActionScript 3 movie that asked for them in its
// "vyn.flash9ready". A movie that did not ask may know only handler names in that callback.
bool alsoThroughEventCallback(const std::wstring& functionName, bool flash9Ready, bool recordsThroughCallback);
// The transport callMovieFunction takes.
Transport functionCallTransport(bool flash9Ready);

// Raises one call of an event (a handler call or the record call): the argument text is split
// at the delimiter and joined with "!}}v{}!". A form that declared itself an ActionScript 3 movie
// gets handler calls through its event callback, and the record call ("vyn.__dispatchEvent") as
// the call variable, and through its event callback as well when it asked for that; every call
// into an older movie sets the call variable. Returns the senders' result (false when either
// failed).
bool deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter);

// Calls a movie function by name: an ActionScript 3 movie gets an invoke of that function with
// one string per argument, an older movie the call variable.
void callMovieFunction(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                       const std::wstring& delimiter);

}  // namespace vyn::bridge
