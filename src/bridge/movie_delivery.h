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

// Raises one call of an event (a handler call or the record call): the argument text is split
// at the delimiter and joined with "!}}v{}!". A form that declared itself an ActionScript 3 movie
// gets handler calls through its event callback, and the record call ("vyn.__dispatchEvent")
// both as the call variable and through its event callback; every call into an older movie sets
// the call variable. Returns the senders' result (false when either failed).
bool deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter);

// Calls a movie function by name: an ActionScript 3 movie gets an invoke of that function with
// one string per argument, an older movie the call variable.
void callMovieFunction(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                       const std::wstring& delimiter);

}  // namespace vyn::bridge
