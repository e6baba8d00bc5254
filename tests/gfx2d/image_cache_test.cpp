/*
 * Loads small pictures by name through the global image cache and checks what it stores and hands
 * out. Files go into the environment's folder first, start() then makes the file system and the
 * cache, and getOrLoad returns a picture that later requests with the same name and flags share.
 * Entries are told apart by the flags exactly as given, before the loader's default format is
 * filled in.
 */
#include <gtest/gtest.h>

#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/gfx2d/image.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace {

bmpwriter::Picture onePixel(uint8_t r, uint8_t g, uint8_t b) {
    bmpwriter::Picture p;
    p.width = 1;
    p.height = 1;
    p.pixels = {bmpwriter::Colour{r, g, b, 255}};
    return p;
}

TEST(ImageCache, KeyIsTheFlagsAsGivenAndDecodingDefaultsTo565) {
    Gfx2dEnv env;
    env.putPicture("pics/dot.bmp", onePixel(0xFF, 0x80, 0x10));
    env.start();

    Image* plain = static_cast<Image*>(imageCache->getOrLoad(u"pics\\dot.bmp", 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->pixels[0], makePixel(LOAD_RGB565, 0xFF, 0x80, 0x10));
    ASSERT_EQ(imageCache->count(), 1);
    EXPECT_EQ(imageCache->entryAt(0)->key, 0u);

    // Another flag set is another entry, even one that changes no pixel.
    Image* corrected = static_cast<Image*>(imageCache->getOrLoad(u"pics\\dot.bmp", LOAD_COLORCORRECT));
    ASSERT_NE(corrected, nullptr);
    EXPECT_NE(corrected, plain);
    EXPECT_EQ(corrected->pixels[0], plain->pixels[0]);
    EXPECT_EQ(imageCache->entryAt(1)->key, LOAD_COLORCORRECT);

    Image* rgb555 = static_cast<Image*>(imageCache->getOrLoad(u"pics\\dot.bmp", LOAD_RGB555));
    ASSERT_NE(rgb555, nullptr);
    EXPECT_EQ(rgb555->pixels[0], makePixel(LOAD_RGB555, 0xFF, 0x80, 0x10));

    // The same name and flags share one picture.
    EXPECT_EQ(imageCache->getOrLoad(u"pics\\dot.bmp", 0), plain);
    // This picture was asked for twice; the other two flag sets have entries of their own.
    EXPECT_EQ(imageCache->refCount(plain), 2);
    EXPECT_EQ(imageCache->count(), 3);
}

TEST(ImageCache, FilesThatAreNoPictureAddNothing) {
    Gfx2dEnv env;
    env.put("pics/text.bmp", "this is not a picture");
    bmpwriter::Picture p = onePixel(1, 2, 3);
    std::vector<uint8_t> rle = bmpwriter::encode(p);
    // Byte 30 starts the compression field; 1 means run-length 8, which the decoder refuses.
    rle[30] = 1;
    env.put("pics/rle.bmp", std::string(rle.begin(), rle.end()));
    env.start();
    EXPECT_EQ(imageCache->getOrLoad(u"pics/text.bmp", 0), nullptr);
    EXPECT_EQ(imageCache->getOrLoad(u"pics/rle.bmp", 0), nullptr);
    EXPECT_EQ(imageCache->count(), 0);
}

TEST(ImageCache, DetachGivesAnIndependentCopy) {
    Gfx2dEnv env;
    env.putPicture("pics/dot.bmp", onePixel(0xFF, 0, 0));
    env.start();
    Image* shared = static_cast<Image*>(imageCache->getOrLoad(u"pics/dot.bmp", 0));
    // A second reference makes the picture shared, so detach has to copy it instead of handing out
    // the cached one.
    imageCache->addRef(shared);
    Image* mine = static_cast<Image*>(imageCache->detach(shared));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine, shared);
    ASSERT_EQ(mine->width, 1);
    mine->pixels[0] = 0x1234;
    EXPECT_EQ(shared->pixels[0], makePixel(LOAD_RGB565, 0xFF, 0, 0));
    // The copy is outside the cache, so the test frees it.
    delete mine;
}

}  // namespace
