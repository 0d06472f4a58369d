// The list of methods and events against the descriptor that movies build their classes from,
// and the event texts built from the list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bridge/descriptor.h"
#include "bridge/descriptor_classes.h"
#include "bridge/event_calls.h"
#include "modules/script_interface.h"

namespace vyn::bridge {
namespace {

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

const DescriptorClass* findClass(const std::wstring& path) {
    for (const DescriptorClass& entry : kDescriptorClasses)
        if (path == entry.name) return &entry;
    return nullptr;
}

// Every built-in module has its class in the descriptor, and a movie that reads or writes a
// property of that class calls "get" or "set" + the property's name: each such method is in the
// list. (tests/app_modules walks the same accessors in the modules as start-up registers them.)
TEST(InterfaceAgreement, BuiltInModulesHaveTheirClassesAndAccessors) {
    std::set<std::wstring> missing;
    for (const api::Module& module : api::kModules) {
        const DescriptorClass* entry = findClass(module.classPath);
        ASSERT_NE(entry, nullptr) << "no descriptor class for " << narrow(module.name);
        for (const DescriptorProperty& property : entry->properties) {
            std::vector<std::wstring> accessors;
            if (readThroughGetter(property)) accessors.push_back(L"get" + std::wstring(property.name));
            if (writtenThroughSetter(property)) accessors.push_back(L"set" + std::wstring(property.name));
            for (const std::wstring& accessor : accessors)
                if (api::findMethod(module, accessor.c_str()) == nullptr)
                    missing.insert(std::wstring(module.name) + L"." + accessor);
        }
    }
    EXPECT_EQ(missing, std::set<std::wstring>{});
}

TEST(InterfaceAgreement, SystemPathsAreTheFoldersTheRuntimeLooksUp) {
    const DescriptorClass* paths = findClass(L"System.Paths");
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->properties.size(), kSystemPathProperties.size());
    for (size_t i = 0; i < kSystemPathProperties.size(); ++i)
        EXPECT_EQ(std::wstring(paths->properties[i].name), kSystemPathProperties[i].name);
}

TEST(InterfaceAgreement, NumberedEventsCarryTheNumberInNameAndHandler) {
    const EventCalls calls = eventCalls(api::event(L"Timer"), {L"0"}, {L"0"}, L"3");
    EXPECT_EQ(calls.handler.function, L"onAppTimer3");
    EXPECT_EQ(calls.handler.argumentText, L"0");
    EXPECT_EQ(calls.handler.delimiter, L"@~~@}{~@~@}{~");
    EXPECT_EQ(calls.record.function, L"vyn.__dispatchEvent");
    EXPECT_EQ(calls.record.argumentText, L"Timer3{}Application.Timer{}{}count<{z}>0");
    EXPECT_EQ(calls.record.delimiter, L"{}");
}

// Constants come from the list; values of the moment fill the other places in order, and a
// value that is not given is empty rather than a shifted neighbour.
TEST(InterfaceAgreement, ConstantsAndValuesFillTheirPlaces) {
    const EventCalls edge = eventCalls(api::event(L"LeftHit"), {}, {});
    EXPECT_EQ(edge.handler.argumentText, L"0|1");
    EXPECT_EQ(edge.record.argumentText, L"LeftHit{}Application{}{}status<{z}>true");
    const EventCalls resize = eventCalls(api::event(L"FormResize"), {L"main", L"1"}, {L"main"});
    EXPECT_EQ(resize.handler.argumentText, L"main,1,,,");
    EXPECT_EQ(resize.record.argumentText,
              L"FormResize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}><{!z!}>clientHeight<{z}>"
              L"<{!z!}>width<{z}><{!z!}>height<{z}>");
}

}  // namespace
}  // namespace vyn::bridge
