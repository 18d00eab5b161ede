// The rows an editable dataset holds, on their own: gaps of rows passed over and their
// database offsets, the filling of a gap, the dropping of runs far from where the user is.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "database/dac/URowCache.h"
#include "database/dac/UUniDAC.h"

namespace {

// Rows of one field holding "r<n>" for the database offsets [from, from + count).
std::vector<TRowCache::TRow> Rows(int64_t from, int64_t count) {
  std::vector<TRowCache::TRow> rows;
  for (int64_t i = from; i < from + count; ++i)
    rows.push_back(TRowCache::RowOfValues({std::optional<std::string>("r" + std::to_string(i))}));
  return rows;
}

std::string Cell(const TRowCache& cache, int64_t row) {
  std::string out;
  EXPECT_TRUE(cache.CellBytes(row, 0, 0, 100, out));
  return out;
}

// 5 rows read in order, a gap of 100, a block of 5, a gap of 100, a block of 5: positions
// and database offsets are the same, 0 to 214.
void ThreeRuns(TRowCache& cache) {
  cache.Append(Rows(0, 5));
  cache.AppendGapAndBlock(100, 5, Rows(105, 5), 105);
  cache.AppendGapAndBlock(100, 110, Rows(210, 5), 210);
}

}  // namespace

TEST(RowCache, AGapIsReadAtItsDatabaseOffsetAndFilledInPlace) {
  TRowCache cache;
  ThreeRuns(cache);
  EXPECT_EQ(cache.Count(), 215);
  EXPECT_EQ(cache.HeldCount(), 15);
  EXPECT_FALSE(cache.IsHeld(5));
  EXPECT_THROW(cache.CellIsNull(50, 0), EDatabaseError);
  const TRowCache::TGap whole = cache.GapAt(50);
  EXPECT_EQ(whole.Row, 5);
  EXPECT_EQ(whole.Count, 100);
  EXPECT_EQ(whole.DbOffset, 5);
  // A part in the middle of the first gap and the start of the second.
  const std::vector<TRowCache::TGap> gaps = cache.GapsIn(50, 70);
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].Row, 50);
  EXPECT_EQ(gaps[0].Count, 55);
  EXPECT_EQ(gaps[0].DbOffset, 50);
  EXPECT_EQ(gaps[1].Row, 110);
  EXPECT_EQ(gaps[1].Count, 10);
  EXPECT_EQ(gaps[1].DbOffset, 110);
  cache.Fill(gaps[1], Rows(110, 10));
  cache.Fill(gaps[0], Rows(50, 55));
  EXPECT_EQ(cache.Count(), 215);
  EXPECT_EQ(cache.HeldCount(), 80);
  for (int64_t row : {50, 104, 105, 119, 214}) EXPECT_EQ(Cell(cache, row), "r" + std::to_string(row));
  EXPECT_FALSE(cache.IsHeld(49));
  EXPECT_FALSE(cache.IsHeld(120));
  EXPECT_EQ(cache.GapAt(49).DbOffset, 5);
  EXPECT_EQ(cache.GapAt(120).DbOffset, 120);
  EXPECT_THROW(cache.Fill({50, 10, 50}, Rows(50, 10)), std::logic_error);  // held there now
}

// Fewer rows than a gap stands for: the result lost rows since it was counted. They go,
// and the rows after them move up.
TEST(RowCache, RowsThatVanishedUnderAGapGoAndTheRowsAfterMoveUp) {
  TRowCache cache;
  ThreeRuns(cache);
  cache.Fill(cache.GapAt(5), Rows(5, 40));
  EXPECT_EQ(cache.Count(), 155);
  EXPECT_EQ(cache.HeldCount(), 55);
  EXPECT_TRUE(cache.IsHeld(44));
  EXPECT_EQ(Cell(cache, 44), "r44");
  EXPECT_EQ(Cell(cache, 45), "r105");  // the block after the gap, moved up
  EXPECT_EQ(Cell(cache, 154), "r214");
  EXPECT_FALSE(cache.IsHeld(155));
  EXPECT_EQ(cache.GapAt(50).DbOffset, 110);
}

// Past the limit of rows held, the runs farthest from the rows in use go back to gaps
// first; rows inserted or edited never go, and a dropped run joins the gaps beside it.
TEST(RowCache, TheFarthestRunsAsTheDatabaseHasThemAreDroppedFirst) {
  struct TCase {
    int64_t KeepFirst, KeepLast;
    int64_t Farthest;
  } cases[] = {
      {210, 214, 0},    // the end in use: the head goes
      {0, 4, 210},      // the head in use: the end goes
      {150, 160, 0},    // in a gap nearer the end
      {60, 70, 210},    // in a gap nearer the head
  };
  for (const TCase& c : cases) {
    TRowCache cache;
    ThreeRuns(cache);
    EXPECT_EQ(cache.FarthestDroppable(c.KeepFirst, c.KeepLast), std::make_pair(c.Farthest, int64_t{5}))
        << c.KeepFirst;
  }

  TRowCache cache;
  ThreeRuns(cache);
  cache.Replace(0, TRowCache::RowOfValues({std::optional<std::string>("edited")}));
  cache.Insert(107, TRowCache::NullRow(1, true));
  EXPECT_EQ(cache.FarthestDroppable(211, 215), std::make_pair(int64_t{-1}, int64_t{0}));
  EXPECT_EQ(Cell(cache, 0), "edited");
  EXPECT_TRUE(cache.IsPending(107));

  TRowCache plain;
  ThreeRuns(plain);
  plain.Drop(105);
  EXPECT_EQ(plain.HeldCount(), 10);
  EXPECT_FALSE(plain.IsHeld(107));
  const TRowCache::TGap joined = plain.GapAt(107);
  EXPECT_EQ(joined.Row, 5);
  EXPECT_EQ(joined.Count, 205);
  EXPECT_EQ(joined.DbOffset, 5);
  EXPECT_THROW(plain.Drop(105), std::logic_error);
}

// A row deleted in the database moves the offsets of the gaps after it back by one; a
// pending row taken away does not.
TEST(RowCache, ADeletedRowMovesTheOffsetsAfterIt) {
  TRowCache cache;
  ThreeRuns(cache);
  cache.Insert(2, TRowCache::NullRow(1, true));
  cache.Erase(2, false);
  EXPECT_EQ(cache.GapAt(50).DbOffset, 5);
  cache.Erase(2, true);
  EXPECT_EQ(cache.Count(), 214);
  EXPECT_EQ(Cell(cache, 2), "r3");
  EXPECT_EQ(cache.GapAt(50).DbOffset, 4);
  EXPECT_EQ(cache.GapAt(150).DbOffset, 109);
  EXPECT_THROW(cache.Erase(50, true), EDatabaseError);
}
