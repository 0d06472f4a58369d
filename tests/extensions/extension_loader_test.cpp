// Loading extension libraries, portably: a platform double hands out libraries whose exports are
// functions of this test, so that every answer a library can give (instance counts, refusals,
// missing exports, C tables good and broken) is played through the real loader and registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "c_tables.h"
#include "fake_form.h"
#include "modules/c_extension.h"
#include "modules/extension_loader.h"
#include "modules/module_registry.h"
#include "payload/file_io.h"
#include "payload/text.h"
#include "test_modules.h"

namespace vyn {
namespace {

using testing::FakeForm;
using testing::TestModule;
using Log = std::vector<std::wstring>;

// ----- A library of this test ------------------------------------------------------------------

// What one library exports: any of the three entry points, as plain function pointers.
struct LibraryExports {
    // Left null, an entry makes symbol() answer null for that name, which is how a test plays a
    // missing export. The order count, instance, tables matters, because the constants below fill
    // the struct by position.
    GetNumPluginsFunction count = nullptr;
    GetPluginInstanceFunction instance = nullptr;
    VynGetPluginTablesFunction tables = nullptr;
};

// Writes its lookups and its release into a log that belongs to the FakeSystem, held by reference.
// The system must therefore outlive the library, and a registry still holding one has to be shut
// down before the system is destroyed.
class FakeLibrary : public LoadedLibrary {
public:
    FakeLibrary(std::wstring path, LibraryExports exports, Log& log, std::function<void()> onRelease)
        : path_(std::move(path)), exports_(exports), log_(log), onRelease_(std::move(onRelease)) {}
    // The callback runs before the release is logged and while the object still exists, so a test
    // can look at the registry at the moment the library goes away.
    ~FakeLibrary() override {
        if (onRelease_) onRelease_();
        log_.push_back(L"release " + path_);
    }
    // The lookup is logged before the name is compared, so a request for an export the library
    // lacks shows up as well. The function is const, yet it can write the log because log_ is a
    // reference to an object outside.
    void* symbol(const char* name) const override {
        // Widens the name character by character, which is enough for plain ASCII export names.
        log_.push_back(L"lookup " + std::wstring(name, name + std::strlen(name)));
        if (std::strcmp(name, kGetNumPluginsExport) == 0) return reinterpret_cast<void*>(exports_.count);
        if (std::strcmp(name, kGetPluginInstanceExport) == 0) return reinterpret_cast<void*>(exports_.instance);
        if (std::strcmp(name, VYN_C_EXPORT_NAME) == 0) return reinterpret_cast<void*>(exports_.tables);
        return nullptr;
    }

private:
    std::wstring path_;
    LibraryExports exports_;
    Log& log_;
    std::function<void()> onRelease_;
};

class FakeSystem : public ExtensionSystem {
public:
    std::map<std::wstring, LibraryExports> libraries;            // by full path
    std::map<std::wstring, std::vector<std::wstring>> listings;  // by directory
    Log log;                                                     // lookups and releases
    Log debug;                                                   // the debug output
    std::function<void()> onRelease;                             // runs as each library is released, before it is gone

    // A path that is not in the map fails with a reason and leaves no "load" entry. Tests can thus
    // tell a library that was opened from one that could not be.
    std::unique_ptr<LoadedLibrary> loadLibrary(const std::wstring& path, std::wstring& failure) override {
        auto found = libraries.find(path);
        if (found == libraries.end()) {
            failure = L"no such file";
            return nullptr;
        }
        log.push_back(L"load " + path);
        // The log goes in by reference but onRelease by copy. A test must set the callback before
        // it loads, since a later assignment does not reach libraries already handed out.
        return std::make_unique<FakeLibrary>(path, found->second, log, onRelease);
    }
    // Answers false for an unknown directory and also for a known one with an empty listing. The
    // names keep the order the test gave them; nothing is sorted here.
    bool listLibraries(const std::wstring& directory, std::vector<std::wstring>& names) override {
        auto found = listings.find(directory);
        if (found == listings.end()) return false;
        names = found->second;
        return !names.empty();
    }
    void debugOutput(const std::wstring& line) override { debug.push_back(line); }

    // Joins the lines without a separator, since the loader's messages bring their own line end,
    // as the exact comparison for the missing file shows.
    std::wstring debugText() const {
        std::wstring all;
        for (const std::wstring& line : debug) all += line;
        return all;
    }
};

// The instances the C++ entry points of this test hand out, and the count they report.
std::vector<RuntimeModule*> gInstances;
// Kept apart from gInstances so that the reported count can disagree with the instances held. With
// a count of 2 and one instance, testInstance(1) answers null.
int32_t gCount = 0;
int32_t VYN_EXTENSION_CALL testCount() { return gCount; }
// The entry points are plain function pointers and can capture nothing, so they reach the test's
// data through globals. An index outside the list, negative ones included, gives null and not an
// exception.
RuntimeModule* VYN_EXTENSION_CALL testInstance(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < gInstances.size() ? gInstances[static_cast<size_t>(index)]
                                                                         : nullptr;
}
// A second library's entries, for two libraries loaded side by side.
std::vector<RuntimeModule*> gOtherInstances;
// Takes the count from the list itself, so this library's count and instances agree. at() in the
// entry below would throw if the loader asked beyond the count.
int32_t VYN_EXTENSION_CALL otherCount() { return static_cast<int32_t>(gOtherInstances.size()); }
RuntimeModule* VYN_EXTENSION_CALL otherInstance(int32_t index) { return gOtherInstances.at(static_cast<size_t>(index)); }

// The null third entry leaves the library without GetPluginTables, so the loader turns to the two
// C++ entries.
const LibraryExports kCppLibrary{testCount, testInstance, nullptr};
const LibraryExports kOtherLibrary{otherCount, otherInstance, nullptr};

class ExtensionLoading : public ::testing::Test {
protected:
    // The globals outlive a single test. Without this reset they would still point at modules of
    // an earlier fixture, which are destroyed by then.
    void SetUp() override {
        gInstances.clear();
        gOtherInstances.clear();
        gCount = 0;
    }
    // Must happen here and not be left to the destructors: system is declared after registry, so
    // it is destroyed first, and a library released later would write into a log that no longer
    // exists.
    void TearDown() override { registry.shutdownModules(); }

    bool load(const std::wstring& path) { return loadExtensionLibrary(registry, system, path); }

    // A module that outlives the registry's shutdown in TearDown, logging into `modules`.
    TestModule& add(std::wstring name, std::vector<std::pair<std::wstring, std::wstring>> methods = {}) {
        // Modules are held through pointers, so the references handed out by add() stay valid when
        // the vector grows.
        owned_.push_back(std::make_unique<TestModule>(std::move(name), std::move(methods), &modules));
        return *owned_.back();
    }

    // Declared before registry and therefore destroyed after it, so the module pointers in the
    // registry stay valid for the registry's whole life.
    std::vector<std::unique_ptr<TestModule>> owned_;
    ModuleRegistry registry;
    FakeSystem system;
    Log modules;  // what the test modules log: "register NAME", "clear NAME"
};

// ----- The C++ contract -----------------------------------------------------------------------

TEST_F(ExtensionLoading, RegistersEveryInstanceInIndexOrderWithTheRegistrySet) {
    TestModule& zip = add(L"vyn.Extensions.Zip", {{L"pack", L"packed"}});
    TestModule& ftp = add(L"vyn.Extensions.Ftp", {});
    gInstances = {&zip, &ftp};
    gCount = 2;
    // The path is just a key into the double's map; no file of that name has to exist.
    system.libraries[L"C:\\w\\0.vyd"] = kCppLibrary;

    ASSERT_TRUE(load(L"C:\\w\\0.vyd"));
    EXPECT_EQ(modules, (Log{L"register vyn.Extensions.Zip", L"register vyn.Extensions.Ftp"}));
    // The table holds the very objects the library handed out, compared by address.
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.Zip"), &zip);
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.Ftp"), &ftp);
    EXPECT_EQ(zip.registry, &registry);
    EXPECT_EQ(registry.extensionLibraryCount(), 1u);
    // Each entry is looked up once, the C-level one first.
    EXPECT_EQ(system.log, (Log{L"load C:\\w\\0.vyd", L"lookup GetPluginTables", L"lookup GetNumPlugins",
                               L"lookup GetPluginInstance"}));
    EXPECT_NE(system.debugText().find(L"\"C:\\w\\0.vyd\" loaded: 2 modules"), std::wstring::npos);
}

TEST_F(ExtensionLoading, InstanceCountsBelowOneOfferNothingAndMinusOneRefuses) {
    TestModule& zip = add(L"vyn.Extensions.Zip", {});
    gInstances = {&zip};
    // Only -1 is a refusal. Zero and the other negative counts mean "no instances", and INT32_MIN
    // is there to catch arithmetic on the count that would overflow.
    const struct {
        int32_t count;
        bool loads;
    } cases[] = {{-1, false}, {0, true}, {-2, true}, {INT32_MIN, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Each case gets its own registry and system, so library counts, log and debug text start
        // from nothing.
        ModuleRegistry local;
        FakeSystem fake;
        gCount = c.count;
        // No GetPluginInstance: a library without instances needs none.
        fake.libraries[L"C:\\w\\0.vyd"] = LibraryExports{testCount, nullptr, nullptr};
        EXPECT_EQ(loadExtensionLibrary(local, fake, L"C:\\w\\0.vyd"), c.loads);
        EXPECT_EQ(local.extensionLibraryCount(), c.loads ? 1u : 0u) << "an empty library stays loaded until shutdown";
        EXPECT_TRUE(local.modules().empty());
        // The empty check guards back(), which is undefined on an empty vector. A library still
        // loaded has a lookup as its last entry, a refused one its release.
        const bool released = !fake.log.empty() && fake.log.back() == L"release C:\\w\\0.vyd";
        EXPECT_EQ(released, !c.loads);
        if (!c.loads) {
            EXPECT_NE(fake.debugText().find(L"GetNumPlugins answered -1"), std::wstring::npos);
        }
        // fake is destroyed before local, so the cases that stayed loaded have to be released
        // while fake's log still exists.
        local.shutdownModules();
    }
    EXPECT_TRUE(modules.empty()) << "no instance was asked to register";
}

TEST_F(ExtensionLoading, ALibraryThatBreaksTheContractIsReleasedWithItsReason) {
    TestModule& zip = add(L"vyn.Extensions.Zip", {});
    const struct {
        const char* what;
        LibraryExports exports;
        // May be larger than the instance list: the last case reports 2 but holds one module, so
        // index 0 succeeds and index 1 gives null. Nothing may be registered by then, which means
        // the loader has to collect the instances before it registers the first.
        int32_t count;
        std::vector<RuntimeModule*> instances;
        const wchar_t* reason;
    } cases[] = {
        {"no exports at all", LibraryExports{}, 1, {&zip}, L"exports neither GetNumPlugins nor GetPluginTables"},
        {"instances without GetPluginInstance", LibraryExports{testCount, nullptr, nullptr}, 1, {&zip},
         L"does not export GetPluginInstance"},
        {"a null instance", kCppLibrary, 2, {&zip}, L"GetPluginInstance(1) gave no instance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleRegistry local;
        FakeSystem fake;
        gCount = c.count;
        gInstances = c.instances;
        fake.libraries[L"C:\\w\\0.vyd"] = c.exports;
        EXPECT_FALSE(loadExtensionLibrary(local, fake, L"C:\\w\\0.vyd"));
        EXPECT_EQ(fake.log.back(), L"release C:\\w\\0.vyd");
        EXPECT_TRUE(local.modules().empty());
        EXPECT_NE(fake.debugText().find(L"\"C:\\w\\0.vyd\" not loaded: "), std::wstring::npos) << fake.debugText();
        EXPECT_NE(fake.debugText().find(c.reason), std::wstring::npos) << fake.debugText();
    }
    EXPECT_TRUE(modules.empty()) << "an instance was registered before the library was complete";

    // A file that does not load at all is named with the system's reason.
    EXPECT_FALSE(load(L"C:\\w\\missing.vyd"));
    // Compares the whole text, which pins the prefix, the quotes around the path, the system's
    // reason and the closing line end.
    EXPECT_EQ(system.debugText(), L"vyn: extension library \"C:\\w\\missing.vyd\" not loaded: no such file\n");
}

TEST_F(ExtensionLoading, ARefusingInstanceTakesTheLibraryAndItsRegisteredModulesAway) {
    // The second instance refuses after the first was registered: nothing of the library may stay
    // reachable once it is released, and the methods its code made are cleared before that.
    TestModule& first = add(L"vyn.Extensions.First", {{L"go", L""}});
    TestModule& second = add(L"vyn.Extensions.Second", {});
    TestModule& third = add(L"vyn.Extensions.Third", {});
    second.refuse = true;
    gInstances = {&first, &second, &third};
    gCount = 3;
    system.libraries[L"C:\\w\\1.vyd"] = kCppLibrary;
    // Writes into the same log as the modules do, so that registering, clearing and releasing
    // appear in one sequence and their order can be compared. It is set before load() because the
    // library copies it.
    system.onRelease = [&] {
        modules.push_back(L"released, table has First: " +
                          std::wstring(registry.findModule(L"vyn.Extensions.First") ? L"yes" : L"no"));
    };

    EXPECT_FALSE(load(L"C:\\w\\1.vyd"));
    // The refusing module is cleared along with the first, since it was already asked to register.
    // The third appears nowhere: the loader stops at the refusal.
    EXPECT_EQ(modules, (Log{L"register vyn.Extensions.First", L"register vyn.Extensions.Second",
                            L"clear vyn.Extensions.First", L"clear vyn.Extensions.Second",
                            L"released, table has First: no"}));
    EXPECT_TRUE(registry.modules().empty());
    EXPECT_EQ(registry.extensionLibraryCount(), 0u);
    EXPECT_NE(system.debugText().find(L"instance 1 (vyn.Extensions.Second) refused in registerMethods"),
              std::wstring::npos)
        << system.debugText();
}

TEST_F(ExtensionLoading, TheFirstLibraryOfANameKeepsItAlsoWhenALaterOneFails) {
    TestModule& earlier = add(L"vyn.Extensions.Same", {{L"who", L"earlier"}});
    TestModule& later = add(L"vyn.Extensions.Same", {{L"who", L"later"}});
    TestModule& again = add(L"vyn.Extensions.Same", {});
    TestModule& refusing = add(L"vyn.Extensions.No", {});
    refusing.refuse = true;
    // The two libraries use different entry functions, because the same functions would hand out
    // the same global list for both.
    gOtherInstances = {&earlier};
    gInstances = {&later};
    gCount = 1;
    system.libraries[L"C:\\w\\a.vyd"] = kOtherLibrary;
    system.libraries[L"C:\\w\\b.vyd"] = kCppLibrary;

    ASSERT_TRUE(load(L"C:\\w\\a.vyd"));
    // A name that is already taken is no failure: the second library loads and counts, but its
    // module does not replace the earlier one in the table.
    ASSERT_TRUE(load(L"C:\\w\\b.vyd"));
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.Same"), &earlier);

    // A third library offers the same name again and then refuses: the earlier module stays.
    gInstances = {&again, &refusing};
    gCount = 2;
    system.libraries[L"C:\\w\\c.vyd"] = kCppLibrary;
    EXPECT_FALSE(load(L"C:\\w\\c.vyd"));
    // Undoing the third library must not remove entries by name alone. Its module "Same" never got
    // into the table, and erasing that name would take out the module of a.vyd.
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.Same"), &earlier);
    EXPECT_EQ(registry.extensionLibraryCount(), 2u);
}

TEST_F(ExtensionLoading, ADirectoryLoadsInListingOrderAndStopsAtTheFirstFailure) {
    TestModule& a = add(L"vyn.Extensions.A", {});
    TestModule& b = add(L"vyn.Extensions.B", {});
    gOtherInstances = {&a};
    gInstances = {&b};
    gCount = 1;
    system.libraries[L"C:\\w\\1.vyd"] = kOtherLibrary;
    system.libraries[L"C:\\w\\0.vyd"] = kCppLibrary;
    system.listings[L"C:\\w"] = {L"1.vyd", L"0.vyd"};  // not sorted: the listing's order counts

    ASSERT_TRUE(loadExtensionDirectory(registry, system, L"C:\\w"));
    EXPECT_EQ(modules, (Log{L"register vyn.Extensions.A", L"register vyn.Extensions.B"}));
    // The second half reuses the registry, so this also shows that libraries can be loaded again
    // after a shutdown.
    registry.shutdownModules();

    // The second of three fails: the first stays loaded, the third is never touched.
    modules.clear();
    // Needed for the check of front() below, which expects the first entry to come from the second
    // directory.
    system.log.clear();
    // This directory ends in a backslash and the one above does not. The paths registered below
    // hold a single separator in both cases, so the loader has to add one only where it is
    // missing. bad.vyd has no entry in libraries and fails to load.
    system.listings[L"C:\\v\\"] = {L"1.vyd", L"bad.vyd", L"0.vyd"};
    system.libraries[L"C:\\v\\1.vyd"] = kOtherLibrary;
    system.libraries[L"C:\\v\\0.vyd"] = kCppLibrary;
    EXPECT_FALSE(loadExtensionDirectory(registry, system, L"C:\\v\\"));
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.A"), &a);
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.B"), nullptr);
    EXPECT_EQ(registry.extensionLibraryCount(), 1u);
    EXPECT_EQ(system.log.front(), L"load C:\\v\\1.vyd");
    // Searches whole entries for the path, so a load or a release of the third library would be
    // noticed.
    for (const std::wstring& entry : system.log) EXPECT_EQ(entry.find(L"C:\\v\\0.vyd"), std::wstring::npos) << entry;

    // Nothing to list, or no such directory.
    system.listings[L"C:\\empty"] = {};
    // The double answers false for the empty listing and for the unknown directory alike, and
    // loading reports failure for both, as it does for an empty directory name.
    EXPECT_FALSE(loadExtensionDirectory(registry, system, L"C:\\empty"));
    EXPECT_FALSE(loadExtensionDirectory(registry, system, L"C:\\nowhere"));
    EXPECT_FALSE(loadExtensionDirectory(registry, system, L""));
}

TEST_F(ExtensionLoading, ShutdownTakesEachLibrarysModulesOutBeforeReleasingIt) {
    TestModule& a = add(L"vyn.Extensions.A", {});
    TestModule& b = add(L"vyn.Extensions.B", {});
    gOtherInstances = {&a};
    gInstances = {&b};
    gCount = 1;
    system.libraries[L"C:\\w\\0.vyd"] = kOtherLibrary;
    system.libraries[L"C:\\w\\1.vyd"] = kCppLibrary;
    // Reads the table from inside the release, so the registry has to be in a consistent state
    // whenever it lets go of a library.
    system.onRelease = [&] {
        std::wstring left;
        for (const auto& entry : registry.modules()) left += L" " + entry.first;
        modules.push_back(L"release; table:" + left);
    };
    ASSERT_TRUE(load(L"C:\\w\\0.vyd"));
    ASSERT_TRUE(load(L"C:\\w\\1.vyd"));
    // Drops the two "register" entries so that the comparison sees just what the shutdown did.
    modules.clear();
    registry.shutdownModules();
    // Libraries go in load order, one at a time: A is cleared and taken out, its library is
    // released while B is still in the table, and then the same happens for B.
    EXPECT_EQ(modules, (Log{L"clear vyn.Extensions.A", L"release; table: vyn.Extensions.B", L"clear vyn.Extensions.B",
                            L"release; table:"}));
}

// A command thread that stops whenever asked.
class IdleThread : public CommandThreadControl {
public:
    bool stop() override { return true; }
};

TEST_F(ExtensionLoading, ALibraryFailingWhileModulesArePulsedStaysLoaded) {
    // Loading happens before the pulses begin; should a library still fail once they run, a pass
    // of the command thread may hold one of its modules, so it is never released under it.
    TestModule& first = add(L"vyn.Extensions.First", {});
    TestModule& refusing = add(L"vyn.Extensions.Refusing", {});
    refusing.refuse = true;
    gInstances = {&first, &refusing};
    gCount = 2;
    system.libraries[L"C:\\w\\0.vyd"] = kCppLibrary;
    // Together with the next call this brings the registry into the state where modules are
    // pulsed. Without the two, the same failing load would end with the release of the library, as
    // in the refusal test above.
    registry.setCommandThread(std::make_unique<IdleThread>());
    registry.setStartupFinished(nullptr);

    EXPECT_FALSE(load(L"C:\\w\\0.vyd"));
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.First"), nullptr) << "out of the table all the same";
    // The last entry is something other than the release, so the library's code is still there for
    // a pass that may be running in it.
    EXPECT_NE(system.log.back(), L"release C:\\w\\0.vyd");
}

// ----- Writing the images ----------------------------------------------------------------------

TEST(ExtensionImages, AreWrittenAsNumberedFilesInStoredOrder) {
    namespace fs = std::filesystem;
    // The name is fixed, so whatever an interrupted run left behind is removed first; otherwise
    // old files could satisfy the reads below.
    const fs::path dir = fs::path(::testing::TempDir()) / "vyn-extension-images";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Eleven images, so that one gets a number of two digits. They differ in length and content:
    // image 3 is 103 bytes of 'd', so a swapped or cut file is noticed.
    std::vector<payload::FileEntry> images(11);
    for (size_t j = 0; j < images.size(); ++j) {
        payload::Bytes plain(100 + j, static_cast<uint8_t>('a' + j));
        images[j].bytes = payload::Blob::fromPlain(payload::BlobKind::File, plain);
    }
    const std::wstring directory = payload::toWide(payload::fromUtf8(dir.string()));
    std::vector<std::wstring> written;
    ASSERT_TRUE(writeExtensionImages(images, directory, written));
    ASSERT_EQ(written.size(), 11u);
    EXPECT_EQ(written[10], directory + L"\\10.vyd");
    for (size_t j = 0; j < images.size(); ++j) {
        std::vector<uint8_t> read;
        ASSERT_TRUE(payload::readWholeFile(payload::fromWide(written[j]), read)) << j;
        EXPECT_EQ(read, payload::Bytes(100 + j, static_cast<uint8_t>('a' + j))) << "unscrambled, image " << j;
    }

    std::vector<std::wstring> none;
    EXPECT_TRUE(writeExtensionImages({}, directory, none)) << "a project without images";
    EXPECT_TRUE(none.empty());
    std::vector<std::wstring> failed;
    // The target's parent does not exist. Writing has to fail instead of creating the folders, and
    // the list of written files stays empty.
    EXPECT_FALSE(writeExtensionImages(images, directory + L"\\missing\\folder", failed));
    EXPECT_TRUE(failed.empty());
    fs::remove_all(dir);
}

// ----- The C-level interface -------------------------------------------------------------------

const LibraryExports kCLibrary{nullptr, nullptr, c_tables_get};

class CInterface : public ExtensionLoading {
protected:
    // Overriding SetUp replaces the base version, so it has to be called by hand to clear the
    // globals. The C side keeps its variant and call counters in globals too, hence the reset
    // before each test.
    void SetUp() override {
        ExtensionLoading::SetUp();
        c_tables_reset(C_TABLES_GOOD);
        system.libraries[L"C:\\w\\c.vyd"] = kCLibrary;
    }
};

// A form that keeps its title and records the calls into its movie.
class TitledForm : public FakeForm {
public:
    TitledForm() : FakeForm(3, L"titled") {}
    void setTitle(const std::wstring& title) override { title_ = title; }
    std::wstring getTitle() override { return title_; }

private:
    std::wstring title_;
};

TEST_F(CInterface, ModulesOfACTableAnswerCommandsLikeAnyModule) {
    ASSERT_TRUE(load(L"C:\\w\\c.vyd"));
    // The C side keeps the host pointer it was given; it has to be the one shared host table, not
    // a copy.
    EXPECT_EQ(c_tables_host, &cExtensionHost());
    RuntimeModule* first = registry.findModule(L"vyn.Extensions.CFirst");
    RuntimeModule* second = registry.findModule(L"vyn.Extensions.CSecond");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "the name's exact length counts, not the literal's";
    EXPECT_EQ(first->author, L"c tests");
    EXPECT_EQ(first->version, L"2.0");
    EXPECT_EQ(second->author, L"");
    EXPECT_EQ(first->registry, &registry);
    EXPECT_EQ(c_tables_register_calls[0], 1);
    EXPECT_EQ(c_tables_register_calls[1], 1);

    // Four methods: the second "echo" of the table is left out, as addMethod does.
    EXPECT_EQ(first->methods.size(), 4u);
    TitledForm form;
    ModuleMethod* echo = first->findMethod(L"echo");
    ASSERT_NE(echo, nullptr);
    // The length is given explicitly because construction from the bare literal would stop at the
    // inner zero and leave just "b".
    const std::wstring withZero(L"b\0c", 3);
    // The answer is the argument count in brackets, then the arguments joined by '|'. That makes 9
    // characters: "[3]" is 3, "a|" 2, "b\0c" 3 and the last '|' 1, while the empty third argument
    // adds nothing.
    EXPECT_EQ(echo->invoke(form, {L"a", withZero, L""}), std::wstring(L"[3]a|b\0c|", 9))
        << "lengths travel exactly, a zero inside included";
    EXPECT_EQ(echo->invoke(form, {}), L"[0]");
    EXPECT_EQ(echo->name(), L"echo") << "a name given with an exact length";

    // The C side sets and reads the form through the host's operations, texts of length -1.
    EXPECT_EQ(first->findMethod(L"caption")->invoke(form, {L"Caption from C"}), L"Caption from C");
    EXPECT_EQ(form.getTitle(), L"Caption from C");
    EXPECT_EQ(first->findMethod(L"nothing")->invoke(form, {L"x"}), L"");

    registry.pulseModules();
    EXPECT_EQ(c_tables_pulse_calls[0], 1);
    EXPECT_EQ(c_tables_pulse_calls[1], 1);

    // Shut down by hand so that clearing and release can be checked here. The second shutdown
    // below, like the one in TearDown, must not reach the modules again.
    registry.shutdownModules();
    EXPECT_EQ(c_tables_clear_calls[0], 1);
    EXPECT_EQ(c_tables_clear_calls[1], 1);
    EXPECT_EQ(system.log.back(), L"release C:\\w\\c.vyd");
    registry.shutdownModules();
    EXPECT_EQ(c_tables_clear_calls[0], 1) << "called once";
}

// A form whose movie, called by a method, calls the same method again with more arguments, as a
// movie's handler may from inside the runtime's call into it.
class ReenteringForm : public FakeForm {
public:
    // Has to be set before the outer call, because callMovieFunction invokes through it.
    ModuleMethod* method = nullptr;
    std::wstring nested;  // what the inner call answered
    void callMovieFunction(const std::wstring& name, const std::wstring&, const std::wstring&) override {
        // Ends the recursion. The inner call passes an empty function name, so the form does
        // nothing if it is called back a second time.
        if (name != L"onNested") return;
        std::vector<std::wstring> more = {L"inner", L""};
        // Brings the inner list to 42 arguments, far more than either outer list, so that storage
        // shared between the calls would be overwritten or moved.
        for (int i = 0; i < 40; ++i) more.push_back(L"argument " + std::to_wstring(i));
        nested = method->invoke(*this, more);
    }
};

TEST_F(CInterface, ACallMadeFromInsideTheSameMethodLeavesTheOuterCallsArgumentsAlone) {
    ASSERT_TRUE(load(L"C:\\w\\c.vyd"));
    ModuleMethod* reenter = registry.findModule(L"vyn.Extensions.CFirst")->findMethod(L"reenter");
    ASSERT_NE(reenter, nullptr);
    ReenteringForm form;
    form.method = reenter;
    // Short and long outer lists: the one kept on the stack and the one that is not.
    for (size_t extra : {0u, 20u}) {
        SCOPED_TRACE(extra);
        std::vector<std::wstring> outer = {L"outer", L"onNested"};
        // Gives outer lists of 2 and 22 arguments; the padding does not influence the answer.
        outer.resize(outer.size() + extra, L"x");
        // Without this the second round could pass on the answer left by the first.
        form.nested.clear();
        // The method answers its first argument. If the nested call had replaced the outer
        // arguments, "inner" could come back here.
        EXPECT_EQ(reenter->invoke(form, outer), L"outer");
        EXPECT_EQ(form.nested, L"inner") << "the movie called the method again";
    }
}

TEST_F(CInterface, ATableThatRefusesOrIsDamagedTakesTheLibraryAway) {
    const struct {
        int variant;
        bool loads;
        int registered;  // how many modules registerMethods reached
        // Null for the one case that loads, where there is no failure text to look for.
        const wchar_t* reason;
    } cases[] = {
        {C_TABLES_NO_TABLE, false, 0, L"returned no table"},
        {C_TABLES_VERSION_0, false, 0, L"not a table of version 1"},
        {C_TABLES_TOO_SMALL, false, 0, L"not a table of version 1"},
        {C_TABLES_REFUSES, false, 0, L"module count -1"},
        {C_TABLES_NO_MODULES, true, 0, nullptr},
        {C_TABLES_NULL_MODULE, false, 0, L"module entry 1 is null"},
        {C_TABLES_SECOND_REFUSES, false, 2, L"module vyn.Extensions.CSecond refused in registerMethods"},
        {C_TABLES_BAD_METHOD, false, 2, L"method entry 1 is null, too small, or without a name or an invoke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        ModuleRegistry local;
        FakeSystem fake;
        fake.libraries[L"C:\\w\\c.vyd"] = kCLibrary;
        c_tables_reset(c.variant);
        EXPECT_EQ(loadExtensionLibrary(local, fake, L"C:\\w\\c.vyd"), c.loads);
        EXPECT_TRUE(local.modules().empty()) << "no module of a released library stays in the table";
        for (int i = 0; i < 2; ++i) {
            // With registered at 2 both modules must have been asked once, with 0 neither. So a
            // damaged table entry has to be found before the first module registers.
            EXPECT_EQ(c_tables_register_calls[i], i < c.registered ? 1 : 0) << i;
            // Whatever registerMethods reached is cleared before the release, the refusing one too.
            EXPECT_EQ(c_tables_clear_calls[i], c.loads ? 0 : c_tables_register_calls[i]) << i;
        }
        if (c.reason) {
            EXPECT_NE(fake.debugText().find(c.reason), std::wstring::npos) << fake.debugText();
        }
        // Holds in both directions: a failed library has its release as the last entry, and the
        // empty but valid one must not have been released yet.
        EXPECT_EQ(fake.log.back() == L"release C:\\w\\c.vyd", !c.loads);
        local.shutdownModules();
    }
}

TEST_F(CInterface, ALibraryWithBothKindsOfExportIsAskedThroughTheCInterface) {
    TestModule& cpp = add(L"vyn.Extensions.Cpp", {});
    gInstances = {&cpp};
    gCount = 1;
    // Fills all three exports. The C++ pair is fully usable, so its absence from the log below
    // comes from the loader's choice and not from a missing entry.
    system.libraries[L"C:\\w\\both.vyd"] = LibraryExports{testCount, testInstance, c_tables_get};
    ASSERT_TRUE(load(L"C:\\w\\both.vyd"));
    EXPECT_NE(registry.findModule(L"vyn.Extensions.CFirst"), nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.Extensions.Cpp"), nullptr);
    EXPECT_EQ(system.log, (Log{L"load C:\\w\\both.vyd", L"lookup GetPluginTables"})) << "the C++ exports are not asked";
    EXPECT_NE(system.debugText().find(L"2 modules through GetPluginTables"), std::wstring::npos);
}

// ----- The form operations in C ----------------------------------------------------------------

// A form that records the name of every operation called on it, with the values it was given.
class RecordingForm : public NullForm {
public:
// The included header expands this macro once per form operation, so the class overrides them all
// without a list that has to be kept up to date. parameters brings its own parentheses. The macro
// is defined again further down without an #undef here, which relies on the header removing it.
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters override {                                 \
        calls.push_back(L## #name);                                   \
        return detail::EmptyResult<result>::value();                  \
    }
#include "sdk/form_operations.h"
    // Keeps the order of the calls, which the test compares with the order of the header.
    std::vector<std::wstring> calls;
};

// A value for each kind of C parameter: texts "x" of length 1, numbers 1, no length pointer.
template <typename Parameter>
Parameter sample() {
    // The text type is tested first because it is a pointer too; with the branches swapped, texts
    // would be passed as null. The 1 of the last branch also serves as the length that belongs to
    // "x".
    if constexpr (std::is_same_v<Parameter, const VynChar*>) return L"x";
    else if constexpr (std::is_pointer_v<Parameter>) return nullptr;
    else return 1;
}

// Result and parameter types are deduced from the function pointer, so this one helper can call
// operations of any signature that take the form first.
template <typename Result, typename... Parameters>
void callWithSamples(Result(VYN_C_CALL* operation)(VynForm*, Parameters...), VynForm* form) {
    operation(form, sample<Parameters>()...);
}

TEST(CFormOperations, EveryFieldCallsTheOperationOfItsName) {
    // The size and version fields checked next are what a C library can use to tell which table it
    // was given.
    const VynFormOperations& table = *cExtensionHost().form;
    EXPECT_EQ(table.size, sizeof(VynFormOperations));
    EXPECT_EQ(table.version, static_cast<uint32_t>(VYN_C_INTERFACE_VERSION));
    EXPECT_EQ(cExtensionHost().size, sizeof(VynHost));
    RecordingForm form;
    std::vector<std::wstring> expected;
// Walks the same header a second time, now calling the C table. ASSERT_NE ends the test on an
// empty field before it would be called. Two swapped fields of the same signature compile without
// complaint, but show up as a difference between calls and expected.
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) \
    ASSERT_NE(table.name, nullptr) << #name;                           \
    callWithSamples(table.name, toCForm(form));                        \
    expected.push_back(L## #name);
#include "sdk/form_operations.h"
    EXPECT_EQ(form.calls, expected);
}

// A form that answers with values of every kind and keeps what it was given.
class AnsweringForm : public NullForm {
public:
    int getId() override { return -42; }
    HWND getWindow() override { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678)); }
    bool isVisible() override { return true; }
    const wchar_t* getDefinedTitle() override { return L"defined"; }
    std::wstring getVariable(const std::wstring& name) override { return L"value of " + name; }
    void setSizeLimits(const std::wstring& a, const std::wstring& b, const std::wstring& c,
                       const std::wstring& d) override {
        // The separators keep empty texts visible, so a value that slipped into the neighbouring
        // parameter changes the result.
        given = a + L"/" + b + L"/" + c + L"/" + d;
    }
    void showTrayBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& icon, int timeoutMs,
                         const std::wstring& callback) override {
        given = title + L"/" + text + L"/" + icon + L"/" + std::to_wstring(timeoutMs) + L"/" + callback;
    }
    void setMaximizeButton(bool enabled) override { given = enabled ? L"on" : L"off"; }
    bool setScaleMode(int mode) override { return mode == 3; }
    std::wstring given;
};

TEST(CFormOperations, ValuesTravelAsTheInterfaceSays) {
    const VynFormOperations& ops = *cExtensionHost().form;
    AnsweringForm form;
    VynForm* f = toCForm(form);
    EXPECT_EQ(ops.getId(f), -42);
    EXPECT_EQ(ops.getWindow(f), reinterpret_cast<void*>(static_cast<uintptr_t>(0x12345678)));
    EXPECT_EQ(ops.isVisible(f), 1) << "a flag the runtime returns is exactly 1";
    // AnsweringForm does not override this operation, so the answer comes from NullForm.
    EXPECT_EQ(ops.isTopmost(f), 0);
    EXPECT_EQ(ops.setScaleMode(f, 3), 1);
    EXPECT_EQ(ops.setScaleMode(f, 2), 0);

    // Starts at a value that no text length can have, so an operation that fails to write it does
    // not go unnoticed.
    int32_t length = -1;
    // Just the first 5 characters of the name count, giving "speed". The answer has 9 + 5 = 14
    // characters, and the terminator is expected at text[14].
    const VynChar* text = ops.getVariable(f, L"speed and more", 5, &length);
    EXPECT_EQ(std::wstring(text, static_cast<size_t>(length)), L"value of speed");
    EXPECT_EQ(text[length], L'\0') << "a returned text is followed by a zero";
    const VynChar* again = ops.getVariable(f, L"x", -1, nullptr);
    EXPECT_EQ(std::wstring(again), L"value of x") << "a length below 0: up to the zero; no length pointer";
    EXPECT_EQ(std::wstring(ops.getDefinedTitle(f, &length)), L"defined");
    EXPECT_EQ(length, 7);
    // An empty text: a null pointer.
    EXPECT_EQ(std::wstring(ops.getVariable(f, nullptr, 0, &length)), L"value of ");

    // Plays the ways to give a text: an exact length, -1 for up to the zero, null with 0 for
    // empty, and a length shorter than the text, which cuts "4444" to "44".
    ops.setSizeLimits(f, L"1", 1, L"22", -1, nullptr, 0, L"4444", 2);
    EXPECT_EQ(form.given, L"1/22//44");
    // Mixes a number between the texts, so a text and length pair shifted by one parameter would
    // be noticed.
    ops.showTrayBalloon(f, L"Title", -1, L"Text", 4, L"info", -1, 5000, L"onBalloon", -1);
    EXPECT_EQ(form.given, L"Title/Text/info/5000/onBalloon");
    ops.setMaximizeButton(f, 2);
    EXPECT_EQ(form.given, L"on") << "any flag other than 0 is true";
    ops.setMaximizeButton(f, 0);
    EXPECT_EQ(form.given, L"off");
}

TEST(CFormOperations, AReturnedTextStaysUntilTheNextCallOfTheSameOperation) {
    const VynFormOperations& ops = *cExtensionHost().form;
    AnsweringForm form;
    VynForm* f = toCForm(form);
    // Read again after getDefinedTitle but not after the second getVariable: that call may reuse
    // or free the storage behind it.
    const VynChar* first = ops.getVariable(f, L"one", -1, nullptr);
    const VynChar* title = ops.getDefinedTitle(f, nullptr);
    EXPECT_EQ(std::wstring(first), L"value of one") << "another operation leaves it alone";
    EXPECT_EQ(std::wstring(title), L"defined");
    ops.getVariable(f, L"two", -1, nullptr);
    EXPECT_EQ(std::wstring(title), L"defined");
}

TEST(CText, LengthsAndTerminators) {
    // Null gives an empty text even with a positive length, so the length is not trusted to prove
    // that there is something to read.
    EXPECT_EQ(fromCText(nullptr, 5), L"");
    EXPECT_EQ(fromCText(L"abc", 0), L"");
    EXPECT_EQ(fromCText(L"abc", 2), L"ab");
    EXPECT_EQ(fromCText(L"abc", -1), L"abc");
    // Any length below 0 means "up to the zero", not -1 alone.
    EXPECT_EQ(fromCText(L"abc", -7), L"abc");
}

}  // namespace
}  // namespace vyn
