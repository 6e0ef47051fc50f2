// Start-up of the back office: from the start to the login window shown (connected, account set chosen, users
// listed), and from the login's OK to the main window usable (context, rights, status bar, navigation window), with
// every window class of the program registered. The windows the program makes at start-up come after the login
// window, one per turn of the message loop (no loop turns in a measured start); BM_StartupWindows makes them all.
// The demo account set is made once in a program folder of its own; BM_ProcessStartToLogin starts this program
// again as a child that stops at the login window.
#include "bench/window_bench.h"
#include "database/accountsets/accountsets.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "shell/login.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "apps/vexoffice/startup.h"
#include "tests/support/support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The program folder with DATAEXP.ini and the demo set (administrator admin/admin with every right).
vextest::ProgramFolder &folder()
{
    static vextest::ProgramFolder f;
    static const bool made = [] {
        sys::IniFile ini(sys::dataexpPath());
        ini.write("LINK1", "LINKSOU", "Driver=QSQLITE;Database=data/gzjxc.sqlite");
        ini.write("LINK1", "Version", "V1.0");
        accountsets::Catalogue cat(db::ConnectionSpec::parse(sys::linkSource()));
        cat.create("gzjxc", "演示帐套", "admin", sys::MD5Hex("admin"), true, menus::allRights());
        cat.use("gzjxc");
        vexoffice::registerAllForms();
        return true;
    }();
    (void)made;
    return f;
}

struct Times {
    double toLogin = 0;  // seconds from the start to the login window ready
    double toUsable = 0; // seconds from OK to the main window usable
};

// One start as the program block runs it, up to the main window's first show.
Times startOnce(bool logIn)
{
    Times t;
    ResetProgramEnd();
    QElapsedTimer clock;
    clock.start();
    TDM dm;
    DM = &dm;
    {
        TForm_Main main;
        TForm_Login startupLogin;
        main.show();
        forms::createStartupInstancesWhenIdle();
        ui::Script script;
        qint64 okAt = 0;
        script.modal([&](QDialog *d) {
            t.toLogin = clock.nsecsElapsed() / 1e9;
            if (!logIn) {
                vextest::click(d, "BitBtn_Can");
                return;
            }
            vextest::choose(d, "ComboBox_User", "admin");
            vextest::type(d, "Edit_PWD", "admin");
            okAt = clock.nsecsElapsed();
            vextest::click(d, "BitBtn_OK");
        });
        main.start();
        if (logIn) {
            t.toUsable = (clock.nsecsElapsed() - okAt) / 1e9;
            if (!Form_daohang || !main.isEnabled())
                std::fprintf(stderr, "login failed: %s\n", qPrintable(script.texts().join('|')));
        }
        forms::destroyStartupInstances();
    }
    dm.Close();
    DM = nullptr;
    return t;
}

void BM_StartToLoginWindow(benchmark::State &state)
{
    folder();
    for (auto _ : state)
        state.SetIterationTime(startOnce(false).toLogin);
}
BENCHMARK(BM_StartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OkToMainWindowUsable(benchmark::State &state)
{
    folder();
    for (auto _ : state)
        state.SetIterationTime(startOnce(true).toUsable);
}
BENCHMARK(BM_OkToMainWindowUsable)->UseManualTime()->Unit(benchmark::kMillisecond);

// The windows made at start-up, all at once (what the message loop spreads over its turns after the login).
void BM_StartupWindows(benchmark::State &state)
{
    folder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(forms::createStartupInstances());
        state.PauseTiming();
        forms::destroyStartupInstances();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupWindows)->Unit(benchmark::kMillisecond);

// A new process of this program that starts the back office up to its login window and ends there.
void BM_ProcessStartToLogin(benchmark::State &state)
{
    folder();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEX_HOME", folder().path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--startup-child"});
        child.waitForFinished(30000);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (child.exitCode() != 0)
            state.SkipWithError("the child start failed");
    }
}
BENCHMARK(BM_ProcessStartToLogin)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const auto child = [&]() -> std::optional<int> {
        if (argc < 2 || QByteArray(argv[1]) != "--startup-child")
            return std::nullopt;
        vexoffice::registerAllForms();
        return startOnce(false).toLogin > 0 ? 0 : 1;
    };
    return vexbench::runWindowBenchmarks(argc, argv, child);
}
