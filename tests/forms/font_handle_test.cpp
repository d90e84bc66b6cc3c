/*
 * Checks how TFont manages the GDI object behind its handle. The font builds an object from its
 * properties when it has none, takes ownership of one written to it, and deletes the old one on
 * replacement, on a property change that affects it and on destruction. The tests ask GDI itself
 * whether a handle still names an object, and the last one counts live objects over many handle
 * changes on a canvas.
 */
#include "forms/canvas.h"
#include "forms/font.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// GetObjectA returns the number of bytes it wrote, so a handle that names no font fails the check.
// The check does not stop the test, and the caller then gets the zeroed description.
LOGFONTA Read(HFONT font) {
    LOGFONTA description{};
    EXPECT_EQ(GetObjectA(font, sizeof description, &description), int{sizeof description});
    return description;
}

// GetObjectA returns 0 for a handle whose object has been deleted, which makes it a probe that
// changes nothing.
bool Live(HFONT font) {
    LOGFONTA description{};
    return GetObjectA(font, sizeof description, &description) != 0;
}

// Makes a separate object that differs only in its angle, given in tenths of a degree, so 450 is
// 45 degrees. The caller owns it until it is handed to SetHandle.
HFONT TurnedCopy(HFONT font, LONG escapement) {
    LOGFONTA description = Read(font);
    description.lfEscapement = escapement;
    return CreateFontIndirectA(&description);
}

TEST(FontHandle, FirstReadDescribesTheProperties) {
    TFont font;
    font.SetName("Arial");
    font.SetHeight(-16);
    font.SetStyle(TFontStyles{fsBold, fsItalic});
    font.SetCharset(DEFAULT_CHARSET);

    const LOGFONTA description = Read(font.GetHandle());
    EXPECT_EQ(description.lfHeight, -16);
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    EXPECT_EQ(description.lfItalic, 1);
    EXPECT_EQ(description.lfUnderline, 0);
    EXPECT_EQ(description.lfEscapement, 0);
    EXPECT_EQ(description.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(description.lfFaceName, "Arial");
    EXPECT_EQ(font.GetHandle(), font.GetHandle()) << "kept until a property changes";
}

TEST(FontHandle, PropertyChangeMakesANewObjectAndDeletesTheOld) {
    TFont font;
    // Reading the handle makes the object exist, so that the change below has something to
    // replace.
    const HFONT before = font.GetHandle();
    font.SetHeight(-20);
    const HFONT after = font.GetHandle();
    EXPECT_NE(after, before);
    EXPECT_FALSE(Live(before));
    EXPECT_EQ(Read(after).lfHeight, -20);
}

TEST(FontHandle, ColourChangeKeepsTheObject) {
    TFont font;
    const HFONT before = font.GetHandle();
    // A LOGFONT has no colour field, so the existing object still describes the font exactly.
    font.SetColor(clRed);
    EXPECT_EQ(font.GetHandle(), before);
}

TEST(FontHandle, WrittenHandleIsOwnedAndThePreviousDeleted) {
    TFont font;
    font.SetName("Arial");
    font.SetHeight(-16);
    font.SetColor(clRed);
    const HFONT original = font.GetHandle();
    const HFONT turned = TurnedCopy(original, 450);

    font.SetHandle(turned);

    EXPECT_EQ(font.GetHandle(), turned);
    EXPECT_FALSE(Live(original));
    // The copy has the same name and height as the original, so the angle is what shows which
    // object is in use.
    EXPECT_EQ(Read(font.GetHandle()).lfEscapement, 450);
    EXPECT_EQ(font.GetColor(), clRed) << "a font object has no colour to take over";
    EXPECT_EQ(font.GetName(), "Arial");
    EXPECT_EQ(font.GetHeight(), -16);
}

TEST(FontHandle, WritingTheHeldHandleAgainKeepsItAlive) {
    TFont font;
    const HFONT held = font.GetHandle();
    // Deleting the previous object without comparing first would destroy the very one being
    // stored.
    font.SetHandle(held);
    EXPECT_TRUE(Live(held));
    EXPECT_EQ(font.GetHandle(), held);
}

TEST(FontHandle, NullHandleFallsBackToTheProperties) {
    TFont font;
    font.SetHeight(-16);
    const HFONT turned = TurnedCopy(font.GetHandle(), 900);
    font.SetHandle(turned);

    // Null gives up the written object and holds none, so the next read builds one from the
    // properties: height -16 again, but angle 0, because the 900 lived only in the object.
    font.SetHandle(HFONT{});

    EXPECT_FALSE(Live(turned));
    const HFONT fallback = font.GetHandle();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(Read(fallback).lfEscapement, 0);
    EXPECT_EQ(Read(fallback).lfHeight, -16);
}

TEST(FontHandle, StaleHandleIsNotTakenAndThePreviousGoes) {
    TFont font;
    const HFONT previous = font.GetHandle();
    const HFONT stale = TurnedCopy(previous, 100);
    // Leaves a handle value that no longer names an object.
    DeleteObject(stale);

    font.SetHandle(stale);

    EXPECT_FALSE(Live(previous));
    const HFONT fallback = font.GetHandle();
    EXPECT_TRUE(Live(fallback));
    EXPECT_NE(fallback, stale);
}

TEST(FontHandle, PropertyChangeAfterAWrittenHandleRebuildsFromProperties) {
    TFont font;
    font.SetHeight(-16);
    const HFONT turned = TurnedCopy(font.GetHandle(), 900);
    font.SetHandle(turned);

    // Any property that shapes the object discards a written handle along with its angle; code
    // that wants turned text must write a handle again afterwards.
    font.SetStyle(TFontStyles{fsUnderline});

    EXPECT_FALSE(Live(turned));
    const LOGFONTA rebuilt = Read(font.GetHandle());
    EXPECT_EQ(rebuilt.lfEscapement, 0);
    EXPECT_EQ(rebuilt.lfUnderline, 1);
}

TEST(FontHandle, DestructorDeletesWhatTheFontOwns) {
    // Declared outside the block so that the handle can still be probed once the font is gone.
    HFONT owned;
    {
        TFont font;
        owned = TurnedCopy(font.GetHandle(), 10);
        font.SetHandle(owned);
    }
    EXPECT_FALSE(Live(owned));
}

TEST(FontHandle, CanvasDrawsWithTheCurrentHandleAndNothingPilesUp) {
    const HDC dc = CreateMemoryDC(200, 200);
    ASSERT_TRUE(dc);
    // Counted after the memory DC is made, so the DC is not part of the difference.
    const int start = GdiLiveObjectCount();
    {
        TCanvas canvas(dc);
        canvas.GetFont()->SetName("Arial");
        canvas.GetFont()->SetHeight(-16);
        canvas.TextOut(10, 10, "0.0");
        for (int press = 0; press < 500; ++press) {
            // What each press of the rotated-text window does.
            TFont& font = *canvas.GetFont();
            // TurnedCopy reads the current handle before SetHandle deletes it. The angle runs from
            // 0 to 499 * 7 = 3493, just under a full turn of 3600.
            font.SetHandle(TurnedCopy(font.GetHandle(), press * 7 % 3600));
            canvas.Rectangle(49, 49, 51, 51);
            canvas.TextOut(50, 50, std::to_string(press));
        }
        // An object left behind by each press would add about 500, far beyond the 3 allowed.
        EXPECT_LE(GdiLiveObjectCount(), start + 3) << "one font, pen and brush at most";
    }
    EXPECT_EQ(GdiLiveObjectCount(), start);
    DeleteDC(dc);
}

} // namespace
