#include "bridge/event_calls.h"

#include "bridge/call_texts.h"
#include "bridge/protocol.h"

namespace vyn::bridge {

namespace {

// The value of each row: its constant, or the next of the values of the moment.
template <class Row>
std::vector<std::wstring> valuesOf(const api::Rows<Row>& rows, const std::vector<std::wstring>& given) {
    std::vector<std::wstring> values;
    size_t next = 0;
    for (const Row& row : rows) {
        if (row.constant != nullptr) values.emplace_back(row.constant);
        else values.push_back(next < given.size() ? given[next++] : std::wstring());
    }
    return values;
}

}  // namespace

EventCalls eventCalls(const api::Event& event, const std::vector<std::wstring>& handlerValues,
                      const std::vector<std::wstring>& recordValues, const std::wstring& number) {
    const std::wstring type = event.type + number;
    const std::wstring delimiter = event.delimiter;

    std::wstring handlerText;
    const std::vector<std::wstring> arguments = valuesOf(event.handlerArguments, handlerValues);
    for (size_t i = 0; i < arguments.size(); ++i) handlerText += (i ? delimiter : std::wstring()) + arguments[i];

    std::wstring parameters;
    const std::vector<std::wstring> fields = valuesOf(event.recordFields, recordValues);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) parameters += kParameterSeparator;
        parameters += event.recordFields[i].name + kNameValueSeparator + fields[i];
    }
    // The instance id, the third field, is empty in every event the runtime raises.
    const std::wstring& sep = kEventFieldSeparator;
    return {{event.handler + number, handlerText, delimiter},
            {kDispatchEventFunction, type + sep + event.recordClass + sep + sep + parameters, sep},
            event.order};
}

}  // namespace vyn::bridge
