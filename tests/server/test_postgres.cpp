#include "server/provider/DemoData.h"
#include "server/refusal/UserTexts.h"
#include "server/storage/OwnTables.h"
#include "tests/server/AnyStorage.h"

#include <cmath>
#include <csignal>
#include <thread>

namespace server::testing {
namespace {

using storage::RowResult;
using wire::ColumnType;
using wire::DateTime;
using wire::ErrorKind;

const DateTime kNow = DateTime::FromParts(2024, 3, 1, 8);

// The storage by itself.
class PostgresStorageTest : public ::testing::Test {
protected:
    std::unique_ptr<storage::Backend> Open(const QString& demo = {})
    {
        Options options;
        options.demo = demo;
        return storage::PostgresAt(database_.Uri())(OpenOptionsFrom(options, kNow));
    }
    QString Text(const QString& sql) { return database_.Texts(sql).at(0).value_or(u"(null)"_s); }

    PostgresDatabase database_;
};

TEST_F(PostgresStorageTest, OfServersThatStartAtOnceOneFillsTheDatabase)
{
    {
        std::vector<std::jthread> starting;
        starting.reserve(3);
        for (int i = 0; i < 3; ++i)
            starting.emplace_back([this] {
                const auto backend = Open(u"300"_s);
                EXPECT_NE(backend->Catalog()->Find(u"TAB_ZELMOR_BILL"), nullptr);
                EXPECT_TRUE(backend->Description().contains(database_.Name()));
            });
    }
    EXPECT_EQ(Text(u"select count(*) from tab_zelmor_bill"_s), u"300"_s);
    EXPECT_EQ(Text(u"select value from zelmor_meta where name = 'demo'"_s), u"300"_s);
    // What was loaded with its number takes none from what comes later.
    EXPECT_EQ(
        Text(u"with new as (insert into tab_zelmor_bill_items(item_name) values('x') returning item_id) "
             "select item_id > (select max(item_id) from tab_zelmor_bill_items) from new"_s),
        u"t"_s);
}

TEST_F(PostgresStorageTest, WhatIsNotOursOrTooNewIsLeftAlone)
{
    database_.Run(u"create table other(x int)"_s);
    EXPECT_TRUE(ErrorOf([&] { Open(); }).Message().contains(u"public"_s));
    EXPECT_EQ(Text(u"select count(*) from pg_class where relnamespace = 'public'::regnamespace"_s), u"1"_s);
    database_.Run(u"drop table other"_s);
    Open();
    database_.Run(u"drop schema zelmor cascade"_s);
    Open();
    EXPECT_NE(Text(u"select count(*) from pg_proc where pronamespace = 'zelmor'::regnamespace"_s), u"0"_s)
        << "functions that are missing are made again";
    database_.Run(u"update zelmor_meta set value = '99' where name = 'version'"_s);
    const wire::Error newer = ErrorOf([&] { Open(); });
    EXPECT_EQ(newer.Kind(), ErrorKind::Storage);
    EXPECT_TRUE(newer.Message().contains(u"99"_s));
}

TEST_F(PostgresStorageTest, AFillThatFailsLeavesNothing)
{
    // The tables fit; their rows do not.
    database_.Run(u"create function refuse() returns event_trigger language plpgsql as "
                  "$$ begin raise exception 'no indexes here'; end $$;"
                  "create event trigger refuse on ddl_command_start when tag in ('CREATE INDEX') "
                  "execute function refuse()"_s);
    EXPECT_TRUE(ErrorOf([&] { Open(u"50"_s); }).Message().contains(u"no indexes here"_s));
    EXPECT_EQ(Text(u"select count(*) from pg_class where relnamespace = 'public'::regnamespace"_s), u"0"_s);
}

TEST_F(PostgresStorageTest, PasswordsAreInNoMessage)
{
    for (const QString& uri :
        {u"postgresql://zelmor:geheim@/x?host=/nowhere"_s, u"postgresql://zelmor:geheim@host:port/x"_s,
            u"host=/nowhere user=zelmor password='geheim'"_s, u"host=/nowhere password=geheim pasword=x"_s}) {
        const wire::Error error = ErrorOf([&] { storage::PostgresAt(uri)({}); });
        EXPECT_EQ(error.Kind(), ErrorKind::Storage);
        EXPECT_FALSE(error.Message().contains(u"geheim"_s)) << error.what();
    }
}

TEST_F(PostgresStorageTest, EveryKindOfNumberAndDateIsRead)
{
    struct Case {
        const char* sql;
        ColumnType type;
        wire::Value value;
    };
    const Case cases[] = {
        {"12345678.875::numeric(20, 4)", ColumnType::Number, 12345678.875},
        {"-0.00001234::numeric", ColumnType::Number, -0.00001234},
        {"1e22::numeric", ColumnType::Number, 1e22},
        {"0::numeric", ColumnType::Number, 0.0},
        {"(-7)::int2", ColumnType::Integer, qint64(-7)},
        {"(-70000)::int4", ColumnType::Number, -70000.0},
        {"1.5::float4", ColumnType::Number, 1.5},
        {"2.5::float8", ColumnType::Integer, qint64(3)},
        {"true", ColumnType::Integer, qint64(1)},
        {"null", ColumnType::Number, {}},
        {"''", ColumnType::Text, {}},
        {"'甲'::char(3)", ColumnType::Text, u"甲  "_s},
        {"date '2024-02-29'", ColumnType::DateTime, DateTime::FromParts(2024, 2, 29)},
        {"timestamp '1969-12-31 23:59:59.6'", ColumnType::DateTime, DateTime{0}},
        {"timestamp '1999-12-31 23:59:59.4'", ColumnType::DateTime,
            DateTime::FromParts(1999, 12, 31, 23, 59, 59)},
        {"timestamp 'infinity'", ColumnType::DateTime, DateTime::FromParts(9999, 12, 31, 23, 59, 59)},
        {"timestamp '-infinity'", ColumnType::DateTime, DateTime::FromParts(1, 1, 1)},
        {"timestamp '0044-03-15 BC'", ColumnType::DateTime, DateTime::FromParts(1, 1, 1)},
    };
    const auto connection = Open()->Connect();
    for (const Case& c : cases) {
        const auto rows = connection->Select(std::string("select ") + c.sql, {}, std::array{c.type});
        EXPECT_EQ(rows.at(0).at(0), c.value) << c.sql << ": " << wire::ToText(rows[0][0]).toStdString();
    }
    EXPECT_EQ(ErrorOf([&] { connection->Select("select 1", {}, std::array{ColumnType::Text}); }).Kind(),
        ErrorKind::Storage);
    for (const wire::Value& value : {wire::Value(DateTime::FromParts(9999, 12, 31, 23, 59, 59)),
             wire::Value(DateTime::FromParts(1, 1, 1)), wire::Value(u"𠀀\\'\"\n"_s), wire::Value(-0.1)}) {
        const std::array types{static_cast<ColumnType>(value.index())};
        EXPECT_EQ(connection->Select("select ?", std::array{value}, types)[0][0], value);
    }
}

TEST_F(PostgresStorageTest, StatementsBeyondThoseKeptPreparedGoOnWorking)
{
    const auto connection = Open()->Connect();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 320; ++i) {
            const std::string sql = "select ? + " + std::to_string(i);
            const auto rows =
                connection->Select(sql, std::array{wire::Value(qint64(1))}, std::array{ColumnType::Integer});
            ASSERT_EQ(rows[0][0], wire::Value(qint64(i + 1)));
        }
    }
    const auto kept = connection->Select(
        "select count(*) from pg_prepared_statements", {}, std::array{ColumnType::Integer});
    EXPECT_LE(std::get<qint64>(kept[0][0]), 302);
}

TEST_F(PostgresStorageTest, RowsAreWrittenWithTheNumberThatTheDatabaseGives)
{
    const auto connection = Open()->Connect();
    const dialect::CatalogTable* const items = connection->Catalog().Find(u"TAB_ZELMOR_BILL_ITEMS");
    connection->Begin();
    {
        const auto writer = connection->WriteRows(
            {items, {items->Find(u"ITEM_ID")}, {items->Find(u"ITEM_ID"), nullptr, items->Find(u"ITEM_NAME")},
                {kNow, u"clerk"_s, {}, QString(300, u'p'), items->name}});
        storage::RowWrite row;
        row.kind = wire::ChangeKind::Insert;
        row.sets = {{items->Find(u"ITEM_NAME"), u"书"_s}};
        row.statementKey = u"i";
        row.auditFields = "{}";
        storage::RowWrite unfit = row;
        unfit.sets[0].value = QString(QChar(0));
        const std::array rows{row, unfit, row};
        std::array<RowResult, 3> results;
        writer->Write(rows, results);
        EXPECT_EQ(results[0].outcome, RowResult::Outcome::Written);
        EXPECT_EQ(results[1].outcome, RowResult::Outcome::Refused);
        EXPECT_EQ(results[2].outcome, RowResult::Outcome::Written);
        const storage::Row present = writer->Present(std::array{wire::Value(qint64(2))});
        EXPECT_EQ(present, (storage::Row{qint64(2), {}, u"书"_s}));
        EXPECT_TRUE(writer->Present(std::array{wire::Value(qint64(3))}).empty());
    }
    connection->Commit();
    EXPECT_EQ(Text(u"select string_agg(row_key, ',' order by audit_id) from zelmor_audit"_s), u"1,2"_s);
}

// The server over PostgreSQL, and what can befall it there.
class PostgresServerTest : public ServerTest {
protected:
    PostgresServerTest()
        : ServerTest(std::make_unique<OtherPostgres>())
    {
    }
    // Counts what no rollback takes back.
    void CountUpdates(const QString& also, const QString& trigger = u"before update"_s)
    {
        const bool constraint = trigger.startsWith(u"after"_s);
        Raw(u"create sequence updates; create function count_updates() returns trigger language plpgsql as "
            u"$$ "
            "declare n bigint = nextval('updates'); begin %1 return new; end $$;"
            "create %3 trigger counting %2 for each row execute function count_updates()"_s.arg(
                also, trigger.arg(u"tab_zelmor_bill"_s), constraint ? u"constraint"_s : QString()));
    }
    wire::ChangeLog EditOf(const wire::RowSet& rows, const QString& column, std::initializer_list<int> order)
    {
        Changes changes(kOrders, rows);
        for (const int row : order)
            changes.Update(row, {{column, qint64(5)}});
        return changes.log;
    }
};

TEST_F(PostgresServerTest, AConnectionClosedWhileIdleIsReplaced)
{
    Client client = LoggedIn();
    for (int round = 0; round < 3; ++round) {
        Raw("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() and "
            "pid "
            "<> pg_backend_pid()");
        while (RawText("select count(*) from pg_stat_activity where datname = current_database()") != u"1"_s)
            std::this_thread::yield();
        EXPECT_EQ(client.Query(kOrders).RowCount(), 3);
    }
}

TEST_F(PostgresServerTest, TablesMayChangeWhileStatementsArePrepared)
{
    Client client = LoggedIn();
    const QString text = u"select a.SITE_NAME from tab_site a"_s;
    EXPECT_EQ(client.Query(text).RowCount(), 1);
    Raw("alter table tab_site alter column site_name type varchar(60)");
    EXPECT_EQ(client.Query(text).RowCount(), 1);
}

TEST_F(PostgresServerTest, ASaveThatTheDatabaseUndoesIsRepeatedAndStoredOnce)
{
    Client client = LoggedIn();
    const wire::RowSet rows = client.Query(kOrders);
    const QString kill = u"perform pg_terminate_backend(pg_backend_pid());"_s;
    const QString deadlock = u"raise exception sqlstate '40P01';"_s;
    const QString during = u"before update on %1"_s;
    const QString inCommit = u"after update on %1 deferrable initially deferred"_s;
    for (const auto& [deed, moment] :
        {std::pair(kill, during), {kill, inCommit}, {deadlock, during}, {deadlock, inCommit}}) {
        SCOPED_TRACE((deed + moment).toStdString());
        Raw("update tab_zelmor_bill set PIECE = null; delete from zelmor_audit");
        CountUpdates(u"if n = 1 then %1 end if;"_s.arg(deed), moment);
        const wire::ApplyOutcome outcome = client.Apply(EditOf(rows, u"PIECE"_s, {0, 1, 2}));
        EXPECT_EQ(outcome.Rejected(), 0);
        EXPECT_EQ(RawText("select last_value from updates"), u"4"_s) << "undone once, then done";
        EXPECT_EQ(RawText("select count(*) from zelmor_audit"), u"3"_s);
        EXPECT_EQ(RawText("select sum(PIECE) from tab_zelmor_bill"), u"15"_s);
        Raw("drop trigger counting on tab_zelmor_bill; drop function count_updates; drop sequence updates");
    }
}

TEST_F(PostgresServerTest, SavesOfTheSameRowsInOtherOrdersWaitForEachOtherOnce)
{
    Client clients[] = {LoggedIn(), LoggedIn()};
    const wire::RowSet rows = clients[0].Query(kOrders);
    Raw(u"alter database %1 set deadlock_timeout = '50ms'"_s.arg(RawText("select current_database()")));
    Restart();
    Client again[] = {LoggedIn(), LoggedIn()};
    CountUpdates(u"perform pg_sleep(0.1);"_s, u"after update on %1"_s);
    {
        std::jthread one([&] {
            EXPECT_EQ(again[0].Apply(EditOf(rows, u"PIECE"_s, {0, 2}), {.client = {1}}, -1).Rejected(), 0);
        });
        std::jthread other([&] {
            EXPECT_EQ(again[1].Apply(EditOf(rows, u"FLAG"_s, {2, 0}), {.client = {2}}, -1).Rejected(), 0);
        });
    }
    EXPECT_EQ(RawText("select last_value from updates"), u"4"_s) << "neither was undone";
    EXPECT_EQ(RawText("select PIECE + FLAG from tab_zelmor_bill order by TX_LOGISTIC_ID"), u"10,(null),10"_s);
    EXPECT_EQ(RawText("select count(*) from zelmor_audit"), u"4"_s);
}

TEST_F(PostgresServerTest, OnlyTheRowsThatBreakAConstraintAreRefused)
{
    constexpr int kRows = 400;
    Raw(u"delete from tab_zelmor_bill; insert into tab_zelmor_bill(TX_LOGISTIC_ID, STATUS) "
        "select 'K' || lpad(n::text, 4, '0'), 0 from generate_series(0, %1) n; "
        "alter table tab_zelmor_bill add constraint few_pieces check (PIECE < 100)"_s.arg(kRows - 1));
    Client client = LoggedIn();
    Changes changes(kOrders, client.Query(kOrders));
    // At the beginning and the end of what travels together, in its middle, and side by side.
    const std::map<int, QString> guilty{{0, u"few_pieces"_s}, {127, u"few_pieces"_s},
        {128, u"K0001”已存在"_s}, {129, u"few_pieces"_s}, {200, u"姓名”"_s}, {399, u"few_pieces"_s}};
    for (int row = 0; row < kRows; ++row) {
        if (row == 128)
            changes.Update(row, {{u"TX_LOGISTIC_ID"_s, u"K0001"_s}});
        else if (row == 200)
            changes.Update(row, {{u"NAME"_s, QString(QChar(0))}});
        else
            changes.Update(row, {{u"PIECE"_s, qint64(guilty.contains(row) ? 100 : 1)}});
    }
    const wire::ApplyOutcome outcome = client.Apply(changes.log);
    ASSERT_EQ(outcome.rows.size(), size_t(kRows));
    for (int row = 0; row < kRows; ++row) {
        const wire::RowVerdict& verdict = outcome.rows[static_cast<size_t>(row)];
        const auto fault = guilty.find(row);
        ASSERT_EQ(verdict.accepted, fault == guilty.end()) << row << verdict.reason.toStdString();
        if (!verdict.accepted) {
            EXPECT_TRUE(verdict.reason.contains(fault->second)) << row << verdict.reason.toStdString();
        }
    }
    EXPECT_EQ(RawText("select count(*) from tab_zelmor_bill where PIECE = 1"), u"394"_s);
    EXPECT_EQ(RawText("select count(*) from zelmor_audit"), u"394"_s);
}

TEST_F(PostgresServerTest, ManyRowsComeAsACopyTheNextTime)
{
    Raw("insert into tab_zelmor_bill(TX_LOGISTIC_ID, NAME, TOTAL_WEIGHT, CREATE_DATE) select 'X' || n, "
        "nullif(repeat('甲', n % 3), ''), n / 8.0, timestamp '1999-12-31 23:59:58' + n * interval '1 s' "
        "from generate_series(1, 20000) n; "
        "insert into tab_zelmor_bill(TX_LOGISTIC_ID, PIECE) select 'Y' || n, n % 7 * 10000 + n % 3 from "
        "generate_series(1, 500) n");
    Client client = LoggedIn();
    const QString text =
        uR"(select a.TX_LOGISTIC_ID, a.NAME || 'O''B\''$1 "' as "T$2", a.TOTAL_WEIGHT * 1.5 as W, a.CREATE_DATE,
            to_date('2024-02-29 13:14:15','yyyy-mm-dd hh24:mi:ss') as D, to_char(sysdate,'yyyy') as N, 100 / (a.TOTAL_WEIGHT - 3000) as Q
            from tab_zelmor_bill a where nvl(a.NAME, '\n') <> '"$1' and a.CREATE_DATE is not null
            order by a.TX_LOGISTIC_ID)"_s;
    const QString longTexts =
        u"select a.TX_LOGISTIC_ID, lpad('甲', a.PIECE, 'x') as L, length(lpad('甲', a.PIECE, "
        "'x')) as N from tab_zelmor_bill a where a.PIECE is not null order by 1"_s;
    qsizetype rows = 0;
    for (const QString& sql : {longTexts, text}) {
        const wire::RowSet first = client.Query(sql);
        rows = first.RowCount();
        ASSERT_EQ(rows, sql == text ? 20'003 : 500);
        const auto ofCopies = [this] {
            return RawText(
                "select count(*) from pg_stat_activity where datname = current_database() and query "
                "like 'copy (%'");
        };
        ASSERT_EQ(ofCopies(), u"0"_s);
        const wire::RowSet again = client.Query(sql);
        EXPECT_EQ(ofCopies(), u"1"_s);
        ASSERT_EQ(again.RowCount(), rows);
        for (size_t column = 0; column < first.columns.size(); ++column) {
            for (qsizetype row = 0; row < rows; ++row)
                ASSERT_EQ(again.columns[column].ValueAt(row), first.columns[column].ValueAt(row)) << row;
        }
    }

    // Broken off by whoever reads, and by a value.
    struct Unwilling final : wire::ReplySink {
        void Columns(const wire::ColumnInfos&) override { }
        void Rows(std::vector<wire::Column>) override { throw wire::Error(ErrorKind::Connection, u"gone"_s); }
    } gone;
    const wire::Request request = RequestOf(wire::RequestKind::Query, text);
    EXPECT_EQ(ErrorOf([&] { client.Conversation().Handle(request, gone); }).Message(), u"gone"_s);
    EXPECT_EQ(client.Query(text).RowCount(), rows);
    Raw("update tab_zelmor_bill set TOTAL_WEIGHT = 3000 where TX_LOGISTIC_ID = 'X9999'");
    EXPECT_EQ(KindOf([&] { client.Query(text); }), ErrorKind::Data);
    EXPECT_EQ(client.Query(kOrders).RowCount(), 20'503);
}

class InterruptedTest : public PostgresServerTest {
protected:
    InterruptedTest()
    {
        Raw("insert into tab_zelmor_bill(TX_LOGISTIC_ID) select 'X' || n from generate_series(1, 3000) n");
    }
    // What works on a statement of a server's.
    QString Working()
    {
        return RawText("select pid from pg_stat_activity where state = 'active' and datname = "
                       "current_database() and backend_type = 'client backend' and pid <> pg_backend_pid()");
    }
    // A statement without end, interrupted when `before` has been done to who works on it.
    void ExpectInterrupted(Client& client, const std::function<void(int)>& before)
    {
        std::jthread impatient([&] {
            QString working = Working();
            for (; working == kNobody; working = Working())
                std::this_thread::yield();
            before(working.toInt());
            client.Conversation().Interrupt();
        });
        const wire::Error told = ErrorOf([&] {
            client.Query(u"select count(*) from tab_zelmor_bill a, tab_zelmor_bill b, tab_zelmor_bill c"_s);
        });
        EXPECT_EQ(told.Message(), texts::Interrupted());
    }

    static inline const QString kNobody = u"(no row)"_s;
};

TEST_F(InterruptedTest, ItEndsInTheDatabaseToo)
{
    Client client = LoggedIn();
    ExpectInterrupted(client, [](int) {});
    EXPECT_EQ(Working(), kNobody);
    EXPECT_EQ(client.Query(u"select a.* from tab_site a"_s).RowCount(), 1);
}

TEST_F(InterruptedTest, ADatabaseThatStaysSilentIsGivenUp)
{
    Client client = LoggedIn();
    int silent = 0;
    const auto start = std::chrono::steady_clock::now();
    ExpectInterrupted(client, [&silent](int process) {
        silent = process;
        EXPECT_EQ(::kill(process, SIGSTOP), 0);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "five, and a busy machine";
    // Nobody waits for it again.
    EXPECT_EQ(client.Query(u"select a.* from tab_site a"_s).RowCount(), 1);
    EXPECT_EQ(Working(), QString::number(silent));
    EXPECT_EQ(::kill(silent, SIGCONT), 0);
}

} // namespace
} // namespace server::testing
