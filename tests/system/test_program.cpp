// The server's program as an administrator meets it: options, signals, lines and figures.

#include "tests/support/Desk.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

// zelmor-server with its standard error in `log`.
class Program {
public:
    explicit Program(const QStringList& arguments, const QByteArray& notifySocket = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!notifySocket.isEmpty())
            environment.insert(u"NOTIFY_SOCKET"_s, QString::fromUtf8(notifySocket));
        process.setProcessEnvironment(environment);
        process.setReadChannel(QProcess::StandardError);
        process.start(QCoreApplication::applicationDirPath() + u"/zelmor-server"_s, arguments);
    }
    ~Program()
    {
        process.kill();
        process.waitForFinished(10'000);
    }

    // Waits for a line that holds the text; all lines so far when it does not come.
    bool Awaits(const QByteArray& text)
    {
        while (!log.contains(text)) {
            if (!process.waitForReadyRead(20'000) && !process.bytesAvailable())
                break;
            log += process.readAllStandardError();
        }
        return log.contains(text);
    }
    int ExitCode()
    {
        process.waitForFinished(20'000);
        log += process.readAllStandardError();
        output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    void Send(int signal) const { ::kill(static_cast<pid_t>(process.processId()), signal); }
    // "name=value" of the last line that holds it.
    QByteArray Field(const QByteArray& name) const
    {
        const qsizetype at = log.lastIndexOf(' ' + name + '=') + name.size() + 2;
        return log.mid(at, log.indexOf('\n', at) - at).split(' ').constFirst();
    }

    QProcess process;
    QByteArray log;
    QByteArray output;
};

class Files {
public:
    QString Write(const QString& name, const QByteArray& text) const
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.setPermissions(QFile::permissions(file.fileName()) | QFileDevice::ReadOther);
        return file.fileName();
    }
    QTemporaryDir folder;
};

TEST(Program, SaysWhatIsWrongWithItsOptions)
{
    const Files files;
    const struct {
        QStringList arguments;
        int exitCode;
        QByteArray says;
    } cases[] = {
        {{}, 2, "which database"},
        {{u"--data"_s, u"x"_s, u"--storage"_s, u"postgresql://x"_s}, 2, "two databases"},
        {{u"--storage"_s, u"mysql://x"_s}, 2, "begins with postgresql:// or odbc:"},
        {{u"--data"_s, u"x"_s, u"surplus"_s}, 2, "“surplus” is not understood"},
        {{u"--data"_s, u"x"_s, u"--max-rows"_s, u"0"_s}, 2, "--max-rows takes a number from 1"},
        {{u"--data"_s, u"x"_s, u"--log-level"_s, u"loud"_s}, 2, "not “loud”"},
        {{u"--data"_s, u"x"_s, u"--listen"_s, u"*"_s}, 1, "--plain-network"},
        {{u"--data"_s, u"x"_s, u"--listen"_s, u"[::]:0"_s}, 1, "--plain-network"},
        {{u"--data"_s, u"x"_s, u"--listen"_s, u"127.0.0.1:70000"_s}, 2, "port between 0 and 65535"},
        {{u"--data"_s, u"x"_s, u"--listen"_s, u"somewhere:1"_s}, 2, "not an address"},
        {{u"--data"_s, u"x"_s, u"--now"_s, u"noon"_s}, 2, "--now takes a time"},
        {{u"--port"_s, u"1"_s}, 2, "Unknown option"},
        {{u"account"_s, u"--data"_s, u"x"_s}, 2, "add, passwd, role, remove or list"},
        {{u"account"_s, u"add"_s, u"x"_s, u"--data"_s, u"x"_s}, 2, "takes 2 arguments"},
        {{u"--data"_s, u"x"_s, u"--metrics"_s, u"*"_s}, 2, "loopback"},
        {{u"--config"_s, u"/nonexistent"_s}, 2, "cannot read /nonexistent"},
        {{u"--config"_s, files.Write(u"1"_s, "data = x\n\nlisten\n")}, 2, "1:3: “name = value”"},
        {{u"--config"_s, files.Write(u"2"_s, "data = x\ndata = y\n")}, 2, "2:2: “data” stands there twice"},
        {{u"--config"_s, files.Write(u"3"_s, "datum = x\n")}, 2, "“datum” is no option"},
        {{u"--config"_s, files.Write(u"4"_s, "data = x\nplain-network = 1\n")}, 2, "yes or no, not “1”"},
        {{u"status"_s, u"--metrics"_s, u"127.0.0.1:1"_s}, 1, "no answer from 127.0.0.1:1"},
        {{u"backup"_s, u"--data"_s, u"x"_s}, 2, "--to FILE is missing"},
        {{u"account"_s, u"role"_s, u"x"_s, u"king"_s, u"--data"_s, u"x"_s}, 2, "not “king”"},
        {{u"account"_s, u"list"_s, u"--data"_s, u"/dev/null"_s}, 1, "/dev/null"},
    };
    for (const auto& [arguments, exitCode, says] : cases) {
        Program program(arguments);
        EXPECT_EQ(program.ExitCode(), exitCode) << qPrintable(arguments.join(u' '));
        EXPECT_TRUE(program.log.contains(says)) << program.log.constData();
        EXPECT_FALSE(program.log.contains("not defined")) << program.log.constData();
    }
    EXPECT_FALSE(QFile::exists(u"x"_s)) << "made a database all the same";
    Program unreachable({u"--config"_s,
        files.Write(u"5"_s, "storage = postgresql://u:geheim@127.0.0.1:1/d?connect_timeout=2\n")});
    EXPECT_EQ(unreachable.ExitCode(), 1);
    EXPECT_TRUE(unreachable.log.contains("event=open_secret")) << unreachable.log.constData();
    EXPECT_FALSE(unreachable.log.contains("geheim")) << unreachable.log.constData();
}

// Gives the program's output.
QByteArray Administer(const QStringList& arguments, const QByteArray& input = {})
{
    Program program(arguments);
    program.process.write(input);
    program.process.closeWriteChannel();
    EXPECT_EQ(program.ExitCode(), 0) << program.log.constData();
    return program.output;
}

TEST(Program, AccountsAreAddedAndRemovedWhileItServes)
{
    const QTemporaryDir folder;
    const QStringList data{u"--data"_s, folder.path()};
    const ServerProcess server(folder.path(), {u"--demo"_s, u"50"_s, u"--now"_s, u"2026-03-14 09:30:00"_s});
    const QStringList list = QStringList{u"account"_s, u"list"_s} + data;
    const QByteArray employee = Administer(list).split('\t').value(1);
    const QStringList add{u"account"_s, u"add"_s, u"checker"_s, QString::fromUtf8(employee)};
    Administer(add + data, "sesame 1234\n");
    EXPECT_TRUE(Administer(list).contains("checker\t" + employee));

    TSocketConnectionEx connection;
    connection.Port = server.Port();
    connection.Host = u"127.0.0.1"_s;
    EXPECT_THROW(connection.Open(u"checker"_s, u"sesame"_s), wire::Error);
    connection.Open(u"checker"_s, u"sesame 1234"_s);
    EXPECT_EQ(connection.Identity().employeeCode.toUtf8(), employee);
    EXPECT_EQ(connection.ServerTime().Format(u"yyyy-mm-dd hh"), u"2026-03-14 09"_s);

    Administer(QStringList{u"account"_s, u"remove"_s, u"checker"_s} + data);
    EXPECT_FALSE(Administer(list).contains("checker"));
}

// What the service manager is told, in a socket as it gives it.
class Manager {
public:
    explicit Manager(const QString& file)
        : path(QFile::encodeName(file).toStdString())
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, size_t(path.size()));
        EXPECT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const timeval patience{20, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    }
    ~Manager() { ::close(socket_); }
    QByteArray Hear() const
    {
        char text[256];
        const ssize_t size = ::recv(socket_, text, sizeof text, 0);
        return {text, std::max<qsizetype>(0, size)};
    }
    const std::string path;

private:
    const int socket_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
};

TEST(Program, TellsWhatItDoes)
{
    const Files files;
    const Manager manager(files.folder.filePath(u"notify"_s));
    const QString config = files.Write(u"server.conf"_s,
        "# a comment\n data = " + files.folder.filePath(u"data"_s).toUtf8()
            + " \nlisten = *:1\nmetrics=127.0.0.1:0\nslow-statement = 0\n");
    Program server({u"--config"_s, config, u"--listen"_s, u"127.0.0.1:0"_s, u"--demo"_s, u"100"_s},
        QByteArray::fromStdString(manager.path));
    ASSERT_TRUE(server.Awaits("event=listening")) << server.log.constData();
    const int port = server.Field("port").toInt();
    const QString metrics = u"127.0.0.1:"_s + QString::fromUtf8(server.Field("metrics"));
    EXPECT_EQ(manager.Hear(), "READY=1");
    {
        const DeskThread thread([&] {
            Desk desk(port, DemoAccountOf());
            desk.Open(u"select TX_LOGISTIC_ID from tab_zelmor_bill where SEND_PHONE = '13900001111'"_s);
            EXPECT_THROW(desk.Open(u"select PASSWORD_HASH from zelmor_account where ACCOUNT='geheim1'"_s),
                wire::Error);
            EXPECT_THROW(Desk(port, u"nobody\nevent=login"_s), wire::Error);

            Program status({u"status"_s, u"--metrics"_s, metrics});
            EXPECT_EQ(status.ExitCode(), 0) << status.log.constData();
            for (const char* line : {"storage      SQLite", "1 of 1000 connected, 1 logged in",
                     "2 answered, 2 refused, 0 failed, 0 abandoned", "certificate  none"})
                EXPECT_TRUE(status.output.contains(line)) << status.output.constData();
        });
    }
    server.Send(SIGHUP);
    EXPECT_TRUE(manager.Hear().startsWith("RELOADING=1\nMONOTONIC_USEC="));
    EXPECT_EQ(manager.Hear(), "READY=1");
    server.Send(SIGTERM);
    EXPECT_EQ(manager.Hear(), "STOPPING=1");
    EXPECT_EQ(server.ExitCode(), 0);
    for (const char* line : {"event=slow_statement kind=query",
             "statement=\"select TX_LOGISTIC_ID from tab_zelmor_bill where SEND_PHONE = ?\"",
             "level=warn event=refused reason=policy kind=query",
             "level=warn event=refused reason=login kind=login", "event=stopped"})
        EXPECT_TRUE(server.log.contains(line)) << line << "\n" << server.log.constData();
    EXPECT_FALSE(server.log.contains("\nevent=login")) << server.log.constData();
    for (const char* secret : {"13900001111", "geheim1"})
        EXPECT_FALSE(server.log.contains(secret)) << server.log.constData();
}

} // namespace
