// The control's interface is called through its vtable only, so every member must sit in the
// slot a control puts it in. The expected order below is the control's published member list,
// written down independently of the declarations; each member's slot is read from the compiler's
// own pointer-to-member representation of a declaration. Both declarations are checked: the
// runtime's own, and the probe control's (a probe in the wrong slots would let a wrong container
// pass its tests).
#include "player/shockwave_flash.h"
#include "probe_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vyn::player {
namespace {

// A pointer to a virtual member function, as GCC and Clang lay it out (the Itanium C++ ABI that
// mingw-w64 follows): the byte offset into the vtable plus one, and a this-adjustment.
template <typename Member>
long vtableSlot(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t), "pointer-to-member layout");
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    if ((words[0] & 1) == 0) return -1;  // not a virtual function
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

struct Slot {
    const char* name;
    long slot;
};

#define SLOT(member) \
    Slot { #member, vtableSlot(&Interface::member) }

template <typename Interface>
class InterfaceSlots : public ::testing::Test {};
using Declarations = ::testing::Types<IShockwaveFlash, probe::PlayerControl>;
TYPED_TEST_SUITE(InterfaceSlots, Declarations);

TEST(InterfaceSlotReader, ReadsKnownSlots) {
    using QueryInterfaceMember = HRESULT (STDMETHODCALLTYPE IUnknown::*)(REFIID, void**);
    EXPECT_EQ(vtableSlot(static_cast<QueryInterfaceMember>(&IUnknown::QueryInterface)), 0);
    EXPECT_EQ(vtableSlot(&IUnknown::Release), 2);
    EXPECT_EQ(vtableSlot(&IDispatch::GetTypeInfoCount), 3);
    EXPECT_EQ(vtableSlot(&IDispatch::Invoke), 6);
}

TYPED_TEST(InterfaceSlots, EveryMemberSitsInItsPublishedPlace) {
    using Interface = TypeParam;
    // After the seven entries of IUnknown and IDispatch, in the published order.
    const std::vector<Slot> published = {
        SLOT(get_ReadyState),
        SLOT(get_TotalFrames),
        SLOT(get_Playing),
        SLOT(put_Playing),
        SLOT(get_Quality),
        SLOT(put_Quality),
        SLOT(get_ScaleMode),
        SLOT(put_ScaleMode),
        SLOT(get_AlignMode),
        SLOT(put_AlignMode),
        SLOT(get_BackgroundColor),
        SLOT(put_BackgroundColor),
        SLOT(get_Loop),
        SLOT(put_Loop),
        SLOT(get_Movie),
        SLOT(put_Movie),
        SLOT(get_FrameNum),
        SLOT(put_FrameNum),
        SLOT(SetZoomRect),
        SLOT(Zoom),
        SLOT(Pan),
        SLOT(Play),
        SLOT(Stop),
        SLOT(Back),
        SLOT(Forward),
        SLOT(Rewind),
        SLOT(StopPlay),
        SLOT(GotoFrame),
        SLOT(CurrentFrame),
        SLOT(IsPlaying),
        SLOT(PercentLoaded),
        SLOT(FrameLoaded),
        SLOT(FlashVersion),
        SLOT(get_WMode),
        SLOT(put_WMode),
        SLOT(get_SAlign),
        SLOT(put_SAlign),
        SLOT(get_Menu),
        SLOT(put_Menu),
        SLOT(get_Base),
        SLOT(put_Base),
        SLOT(get_Scale),
        SLOT(put_Scale),
        SLOT(get_DeviceFont),
        SLOT(put_DeviceFont),
        SLOT(get_EmbedMovie),
        SLOT(put_EmbedMovie),
        SLOT(get_BGColor),
        SLOT(put_BGColor),
        SLOT(get_Quality2),
        SLOT(put_Quality2),
        SLOT(LoadMovie),
        SLOT(TGotoFrame),
        SLOT(TGotoLabel),
        SLOT(TCurrentFrame),
        SLOT(TCurrentLabel),
        SLOT(TPlay),
        SLOT(TStopPlay),
        SLOT(SetVariable),
        SLOT(GetVariable),
        SLOT(TSetProperty),
        SLOT(TGetProperty),
        SLOT(TCallFrame),
        SLOT(TCallLabel),
        SLOT(TSetPropertyNum),
        SLOT(TGetPropertyNum),
        SLOT(TGetPropertyAsNumber),
        SLOT(get_SWRemote),
        SLOT(put_SWRemote),
        SLOT(get_FlashVars),
        SLOT(put_FlashVars),
        SLOT(get_AllowScriptAccess),
        SLOT(put_AllowScriptAccess),
        SLOT(get_MovieData),
        SLOT(put_MovieData),
        SLOT(get_InlineData),
        SLOT(put_InlineData),
        SLOT(get_SeamlessTabbing),
        SLOT(put_SeamlessTabbing),
        SLOT(EnforceLocalSecurity),
        SLOT(get_Profile),
        SLOT(put_Profile),
        SLOT(get_ProfileAddress),
        SLOT(put_ProfileAddress),
        SLOT(get_ProfilePort),
        SLOT(put_ProfilePort),
        SLOT(CallFunction),
        SLOT(SetReturnValue),
        SLOT(DisableLocalSecurity),
        SLOT(get_AllowNetworking),
        SLOT(put_AllowNetworking),
        SLOT(get_AllowFullScreen),
        SLOT(put_AllowFullScreen),
    };
    ASSERT_EQ(published.size(), 93u);
    for (size_t i = 0; i < published.size(); ++i)
        EXPECT_EQ(published[i].slot, static_cast<long>(7 + i)) << published[i].name;
}

TEST(InterfaceIdentifiers, AreThePublishedOnes) {
    struct Case {
        const GUID& id;
        const wchar_t* text;
    } const cases[] = {
        {kClsidShockwaveFlash, L"{D27CDB6E-AE6D-11CF-96B8-444553540000}"},
        {kLibidShockwaveFlash, L"{D27CDB6B-AE6D-11CF-96B8-444553540000}"},
        {kIidShockwaveFlash, L"{D27CDB6C-AE6D-11CF-96B8-444553540000}"},
        {kDiidShockwaveFlashEvents, L"{D27CDB6D-AE6D-11CF-96B8-444553540000}"},
        {probe::kPlayerClass, L"{D27CDB6E-AE6D-11CF-96B8-444553540000}"},
        {probe::kPlayerInterface, L"{D27CDB6C-AE6D-11CF-96B8-444553540000}"},
        {probe::kPlayerEvents, L"{D27CDB6D-AE6D-11CF-96B8-444553540000}"},
    };
    for (const auto& c : cases) {
        wchar_t text[64];
        ASSERT_GT(StringFromGUID2(c.id, text, 64), 0);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
}  // namespace vyn::player
