#include "platform/database.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sn {
namespace {

using test::TempDir;

Database NewDatabase(const TempDir& dir) {
  Database db = Database::Create(dir / "t.db");
  db.Exec("CREATE TABLE t (a TEXT, b INTEGER)");
  return db;
}

TEST(Database, OpeningAMissingFileFailsAndCreatesNothing) {
  TempDir dir;
  try {
    Database::Open(dir / "Records.mdb");
    FAIL() << "opened a missing database";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Records.mdb"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("unable to open"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(test::ListFolder(dir.path()).empty());
}

TEST(Database, CreateRefusesAnExistingFile) {
  TempDir dir;
  test::WriteWholeFile(dir / "x.db", "keep me");
  EXPECT_THROW(Database::Create(dir / "x.db"), DatabaseError);
  EXPECT_EQ(test::ReadWholeFile(dir / "x.db"), "keep me");
}

TEST(Database, AFileThatIsNoDatabaseIsAClearError) {
  TempDir dir;
  test::WriteWholeFile(dir / "x.db", std::string(4096, 'x'));
  try {
    Database::Open(dir / "x.db");
    FAIL() << "opened a non-database";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::ReadWholeFile(dir / "x.db"), std::string(4096, 'x'));
}

TEST(Database, JournalIsWalAndStaysWalAfterReopening) {
  TempDir dir;
  { NewDatabase(dir); }
  Database db = Database::Open(dir / "t.db");
  Statement mode = db.Prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.ColumnText(0), "wal");
  Statement timeout = db.Prepare("PRAGMA busy_timeout");
  ASSERT_TRUE(timeout.Step());
  EXPECT_EQ(timeout.ColumnInt64(0), 5000);
}

TEST(Database, BoundTextIsStoredLiterally) {
  TempDir dir;
  Database db = NewDatabase(dir);
  const std::string hostile[] = {"O'Brien", "x'); DROP TABLE t; --", "", "Линия 1 \"тест\""};
  Statement insert = db.Prepare("INSERT INTO t (a, b) VALUES (?1, ?2)");
  for (size_t i = 0; i < std::size(hostile); ++i) {
    insert.Reset();
    insert.BindText(1, hostile[i]).BindInt64(2, static_cast<int64_t>(i));
    insert.Run();
  }
  Statement read = db.Prepare("SELECT a, b, typeof(a) FROM t ORDER BY b");
  for (const auto& expected : hostile) {
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.ColumnText(0), expected);
    EXPECT_EQ(read.ColumnText(2), "text");  // an empty text is not NULL
  }
  EXPECT_FALSE(read.Step());
}

TEST(Database, NullAndReuseOfAStatement) {
  TempDir dir;
  Database db = NewDatabase(dir);
  Statement insert = db.Prepare("INSERT INTO t (a, b) VALUES (?1, ?2)");
  insert.BindNull(1).BindInt64(2, 7);
  insert.Run();
  insert.Reset();  // bindings cleared: both NULL now
  insert.Run();
  Statement read = db.Prepare("SELECT a, b FROM t ORDER BY rowid");
  ASSERT_TRUE(read.Step());
  EXPECT_TRUE(read.ColumnIsNull(0));
  EXPECT_EQ(read.ColumnText(0), "");
  EXPECT_EQ(read.ColumnInt64(1), 7);
  ASSERT_TRUE(read.Step());
  EXPECT_TRUE(read.ColumnIsNull(1));
  EXPECT_EQ(read.ColumnName(1), "b");
  EXPECT_EQ(read.ColumnCount(), 2);
}

TEST(Database, PrepareRefusesASecondStatementAndBadSql) {
  TempDir dir;
  Database db = NewDatabase(dir);
  EXPECT_THROW(db.Prepare("SELECT 1; DROP TABLE t"), DatabaseError);
  EXPECT_NO_THROW(db.Prepare("SELECT 1;  \n"));
  try {
    db.Prepare("SELEC 1");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
  }
  Statement count = db.Prepare("SELECT count(*) FROM sqlite_schema WHERE name = 't'");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 1);
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
  TempDir dir;
  Database db = NewDatabase(dir);
  {
    Transaction tx(db);
    db.Exec("INSERT INTO t VALUES ('gone', 1)");
  }
  {
    Transaction tx(db);
    db.Exec("INSERT INTO t VALUES ('kept', 2)");
    tx.Commit();
  }
  Statement read = db.Prepare("SELECT a FROM t");
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.ColumnText(0), "kept");
  EXPECT_FALSE(read.Step());
}

TEST(Database, AFailingStepNamesTheFault) {
  TempDir dir;
  Database db = Database::Create(dir / "t.db");
  db.Exec("CREATE TABLE u (a TEXT NOT NULL)");
  Statement insert = db.Prepare("INSERT INTO u VALUES (?1)");
  insert.BindNull(1);
  try {
    insert.Run();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("NOT NULL"), std::string::npos) << e.what();
  }
}

TEST(Database, AReadOnlyConnectionReadsButNeverWritesOrCreates) {
  TempDir dir;
  {
    Database db = NewDatabase(dir);
    db.Exec("INSERT INTO t VALUES ('x', 1)");
  }
  Database reader = Database::OpenReadOnly(dir / "t.db");
  Statement count = reader.Prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 1);
  Statement insert = reader.Prepare("INSERT INTO t VALUES ('y', 2)");
  EXPECT_THROW(insert.Run(), DatabaseError);

  EXPECT_THROW(Database::OpenReadOnly(dir / "missing.db"), DatabaseError);
  EXPECT_FALSE(test::FileExists(dir / "missing.db"));
  test::WriteWholeFile(dir / "x.db", std::string(4096, 'x'));
  EXPECT_THROW(Database::OpenReadOnly(dir / "x.db"), DatabaseError);
}

TEST(Database, AReadTransactionKeepsItsSnapshotWhileAWriterCommits) {
  TempDir dir;
  Database writer = NewDatabase(dir);
  writer.Exec("INSERT INTO t VALUES ('x', 1)");
  Database reader = Database::OpenReadOnly(dir / "t.db");
  Transaction snapshot(reader, Transaction::Kind::kRead);
  Statement count = reader.Prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 1);
  count.Reset();
  {
    Transaction write(writer);  // the write lock is free beside the reader
    writer.Exec("INSERT INTO t VALUES ('y', 2)");
    write.Commit();
  }
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 1);
}

}  // namespace
}  // namespace sn
