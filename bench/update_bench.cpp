// The update client's downloads on loopback HTTPS: throughput with progress reporting, the client
// thread's CPU time per MB, and how long a stop request takes to end a stalled transfer.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/update_tls_server.h"
#include "update/UpdateClient.h"

namespace {

namespace fs = std::filesystem;

// Only the calling thread's CPU time is counted, so the time reflects the client's work on the
// benchmark thread and not work done on other threads.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The test authority writes its certificate to ca.pem, and extraCaFile points the client at that
// file. This lets the client accept the server's certificate, which is issued for 127.0.0.1.
struct Loopback {
    Loopback(size_t size, size_t stallAfter)
        : dir(fs::temp_directory_path() / ("ms_update_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        authority.WritePem((dir / "ca.pem").string());
        testtls::Reply reply(200, std::string(size, 'u'));
        reply.stallAfter = stallAfter;
        // The reply is captured by value, so every request gets the same status, body and stall
        // point.
        server = std::make_unique<testtls::TlsServer>(authority.Issue("IP:127.0.0.1"),
                                                      [reply](const testtls::Request&) { return reply; });
        update::UpdateClientConfig config;
        config.extraCaFile = (dir / "ca.pem").string();
        // The transport is declared before the client, so its member initializer has already run
        // and the dereference is valid here.
        client = std::make_unique<update::UpdateClient>(*transport, config);
    }
    ~Loopback() {
        // The server goes first; once the folder is removed, the remaining members are destroyed
        // in reverse order, the client before its transport.
        server.reset();
        fs::remove_all(dir);
    }

    fs::path dir;
    testtls::TestAuthority authority;
    std::unique_ptr<testtls::TlsServer> server;
    std::unique_ptr<update::IHttpTransport> transport = update::MakeCurlHttpTransport();
    std::unique_ptr<update::UpdateClient> client;
};

void BM_UpdateDownloadLoopback(benchmark::State& state) {
    // The argument counts mebibytes: 64 << 20 is 67,108,864 bytes.
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    // npos as the stall point means the server sends the whole body.
    Loopback loopback(size, std::string::npos);
    const std::string target = (loopback.dir / "update.bin").string();
    double reports = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto result = loopback.client->DownloadUpdateFile(loopback.server->Url("/update.bin"), target,
                                                                [&](double, double) { reports += 1; });
        cpu += ThreadCpuSeconds() - cpuStart;
        if (!result.complete) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
    // Megabytes here are decimal, so a 64 MiB download counts as about 67.1 MB per iteration.
    const double megabytes = static_cast<double>(size) / 1e6 * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
    state.counters["client_cpu_ms_per_MB"] = cpu * 1000 / megabytes;
    // The count is averaged per download, so it does not grow with the iteration count.
    state.counters["progress_reports"] = reports / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateDownloadLoopback)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the stop request to DownloadUpdateFile's return, with the server stalled mid-body.
void BM_UpdateStopLatency(benchmark::State& state) {
    // The body is 8 MiB, and the server stops sending after the first 1 MiB.
    Loopback loopback(8 << 20, 1 << 20);
    const std::string target = (loopback.dir / "update.bin").string();
    for (auto _ : state) {
        update::StopSignal stop;
        std::atomic<double> received{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            loopback.client->DownloadUpdateFile(
                loopback.server->Url("/update.bin"), target, [&](double, double bytes) { received = bytes; },
                &stop);
            done = true;
        });
        // The wait lasts until the progress callback reports the full first mebibyte, which is the
        // point where the server stalls.
        while (received < static_cast<double>(1 << 20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // really stalled now
        const auto start = std::chrono::steady_clock::now();
        stop.Request();
        // Yielding instead of sleeping keeps sleep granularity out of the measured end time.
        while (!done) {
            std::this_thread::yield();
        }
        const auto end = std::chrono::steady_clock::now();
        worker.join();
        // Manual time records only the span from the stop request to the return, leaving out
        // connecting and the first mebibyte.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_UpdateStopLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
