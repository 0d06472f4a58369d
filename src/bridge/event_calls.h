// The two calls of an event into a movie, built from the event's row in the scripting interface's
// list: the handler call ("on" + the event name, its arguments joined by the event's delimiter)
// and the record call ("vyn.__dispatchEvent" with "name{}class{}{}parameters").
#pragma once

#include <string>
#include <vector>

#include "modules/script_interface.h"

namespace vyn::bridge {

// One call into the movie: function name, argument text and the delimiter that splits it.
struct EventCall {
    std::wstring function;
    std::wstring argumentText;
    std::wstring delimiter;
};

// The handler call and the record call of one event, in the order the event sends them.
struct EventCalls {
    EventCall handler;
    EventCall record;
    api::EventOrder order = api::EventOrder::HandlerThenRecord;
};

// The calls of the event with the values of the moment: handlerValues for the handler arguments
// that are not constant, recordValues for the record fields that are not constant, each in the
// list's order (a missing value is empty). A numbered event appends the number to its name and
// its handler.
EventCalls eventCalls(const api::Event& event, const std::vector<std::wstring>& handlerValues,
                      const std::vector<std::wstring>& recordValues, const std::wstring& number = std::wstring());

}  // namespace vyn::bridge
