/*
 * Exercises the mmio layer of the platform code on RIFF files written into a temporary folder. The
 * fixture writes the bytes, opens them read-only and closes the handle in TearDown. The tests
 * descend into the RIFF form and its chunks, read, ascend, and check sizes, data offsets and where
 * searches fail, including searches over declared sizes larger than the file. A last test opens
 * through the path resolver and checks that a missing file or a write mode gives no handle.
 */
#include "platform/winmm.h"
#include "u8_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/bytes.h"
#include "support/riff.h"
#include "support/temp_dir.h"

namespace {


constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

class Mmio : public ::testing::Test {
 protected:
  // Keeps the handle in h_ so that TearDown closes it even after a failed assertion; a second call
  // would overwrite h_, and only the last handle would be closed.
  HMMIO Open(const std::string& bytes) {
    WriteFileBytes(dir_ / "f.wav", bytes);
    h_ = mmioOpen((dir_ / "f.wav").c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    EXPECT_NE(h_, nullptr);
    return h_;
  }
  // Closes only when the open succeeded, and the close itself must report no error.
  void TearDown() override {
    if (h_) {
      EXPECT_EQ(mmioClose(h_, 0), MMSYSERR_NOERROR);
    }
  }

  TempDir dir_;
  HMMIO h_ = nullptr;
};

TEST_F(Mmio, DescendFindsChunksForwardInsideTheirParentSkippingOddSizedOnes) {
  // RIFF WAVE { "LIST" of 3 bytes (padded), "fmt ", "junk", "data" } then a stray "data"
  // after the RIFF chunk's end.
  std::string fmt = PcmFormat(1, 22050, 8);
  std::string body = "WAVE" + RiffChunk("LIST", "INF") + RiffChunk("fmt ", fmt) + RiffChunk("junk", "12345") +
                     RiffChunk("data", "abcd");
  // The RIFF body has an even size, so the stray "data" chunk starts right after it with no pad
  // byte.
  std::string file = RiffChunk("RIFF", body) + RiffChunk("data", "zz");
  HMMIO h = Open(file);

  MMCKINFO riff;
  riff.fccType = kWave;
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.ckid, mmioFOURCC('R', 'I', 'F', 'F'));
  EXPECT_EQ(riff.cksize, body.size());
  // The data of the RIFF chunk starts after its 4-byte id and 4-byte size; the position then
  // passes the 4-byte form type, giving 12.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);  // after the form type

  MMCKINFO ck;
  ck.ckid = kFmt;
  ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(ck.cksize, 16u);
  // 12 for the RIFF header and form type, then 12 for the LIST chunk, then the 8-byte header of
  // "fmt ", which gives 32.
  EXPECT_EQ(ck.dwDataOffset, 12u + 12u + 8u);  // the LIST chunk takes 8 + 3 + 1 pad bytes
  char buf[16];
  EXPECT_EQ(mmioRead(h, buf, 10), 10);  // a partial read; ascending still leaves the chunk
  EXPECT_EQ(std::string(buf, 10), fmt.substr(0, 10));
  ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);

  // "fmt " is behind: searching for it again from here fails.
  MMCKINFO again;
  again.ckid = kFmt;
  // The failing search moves the file position, so it is saved and restored; the next search then
  // starts right after "fmt ".
  long long pos = mmioSeek(h, 0, SEEK_CUR);
  EXPECT_EQ(mmioDescend(h, &again, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  mmioSeek(h, static_cast<LONG>(pos), SEEK_SET);

  ck.ckid = kData;
  ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(ck.cksize, 4u);
  EXPECT_EQ(mmioRead(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);

  // The "data" after the RIFF chunk lies outside the parent.
  ck.ckid = kData;
  // The search is bounded by the parent's cksize, so it stops at the end of the RIFF chunk.
  EXPECT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // Without a parent the search goes on to the end of the file.
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  ck.ckid = kData;
  ASSERT_EQ(mmioDescend(h, &ck, nullptr, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  // 8 for the RIFF header, plus the 66-byte body, plus the 8-byte header of the stray chunk, gives
  // 82.
  EXPECT_EQ(ck.dwDataOffset, 8u + body.size() + 8u);
  // 82 plus the 2 data bytes is the 84-byte file.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), static_cast<LONG>(file.size()));
}

TEST_F(Mmio, FindRiffNeedsTheFormType) {
  // A RIFF chunk is present, but its form type "AVI " does not match the WAVE asked for.
  HMMIO h = Open(RiffChunk("RIFF", "AVI " + RiffChunk("data", "ab")));
  MMCKINFO riff;
  riff.fccType = kWave;
  EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
}

TEST_F(Mmio, HugeDeclaredSizesEndTheSearchWithoutReadingPastTheFile) {
  // "junk" declares far more bytes than follow, and RIFF declares nearly 4 GiB; stepping over them
  // must end the search with not found.
  std::string body = "WAVE" + RiffChunkDeclaring("junk", 0xFFFFFFFFu, "xx") + RiffChunk("data", "ab");
  HMMIO h = Open(RiffChunkDeclaring("RIFF", 0xFFFFFFF0u, body));
  MMCKINFO riff;
  riff.fccType = kWave;
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO ck;
  ck.ckid = kData;
  EXPECT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
}

TEST(MmioOpen, GoesThroughThePathResolverAndReadsOnly) {
  TempDir dir;
  dir.MakeDir("Wave");
  WriteFileBytes(dir / U8(u8"Wave/決定.WAV"), PcmWave(1, 22050, 8, "ab"));
  ScopedChdir cd(dir.path());
  // Case, folder separator and name differ from what is on disk, so the open only succeeds through
  // the resolver.
  HMMIO h = mmioOpen("wave\\決定.wav", nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioOpen("wave\\missing.wav", nullptr, MMIO_READ), nullptr);
  EXPECT_EQ(mmioOpen("wave\\決定.wav", nullptr, 1 /* writing */), nullptr);
}

}  // namespace
