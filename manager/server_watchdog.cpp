#include "manager/server_watchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/protocol/command_field.h"
#include "common/protocol/fixed_width_field.h"
#include "common/protocol/server_probe.h"
#include "common/system/log_file.h"
#include "platform/tcp_stream.h"

namespace sn::manager {

TcpServerProbe::Options TcpServerProbe::Defaults() {
  Options o;
  o.port = DataServerPort();
  return o;
}

bool TcpServerProbe::Answered() {
  try {
    TcpStream connection =
        TcpStream::Connect(options_.host, options_.port, options_.connectTimeout);
    connection.SetReadTimeout(options_.readTimeout);
    connection.SetWriteTimeout(options_.readTimeout);
    SendCommandField(connection, kWatchdogCommand);
    SendField(connection, kProbeName, kProbeNameWidth);
    ReceiveField(connection, kWatchdogAnswerWidth);  // read, not examined
    SendField(connection, kProbePassword, kProbePasswordWidth);
    const std::string second = ReceiveField(connection, kWatchdogAnswerWidth);
    return !second.empty() && second[0] == kWatchdogAnswerMark;
  } catch (...) {
    // Refused, timed out, closed by the server: the probe failed.
    return false;
  }
}

HttpMonTh::HttpMonTh(std::string managerDir, Clock& clock, WatchdogSchedule schedule,
                     std::unique_ptr<ServerProbe> probe)
    : managerDir_(std::move(managerDir)),
      clock_(clock),
      schedule_(schedule),
      probe_(probe ? std::move(probe) : std::make_unique<TcpServerProbe>()) {}

HttpMonTh::~HttpMonTh() {
  Stop();
}

void HttpMonTh::Start() {
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void HttpMonTh::Stop() {
  thread_.request_stop();
}

void HttpMonTh::Run(std::stop_token stop) {
  if (!clock_.SleepFor(schedule_.firstProbe, stop)) return;
  do {
    ProbeOnce(stop);
  } while (clock_.SleepFor(schedule_.interval, stop));
}

bool HttpMonTh::ProbeOnce(std::stop_token stop) {
  if (probe_->Answered()) return true;
  // Every failed probe marks and logs again: the data server may have come and gone.
  CreateMarker();
  clock_.SleepFor(schedule_.beforeLog, stop);
  AppendServiceLog(kLogText);
  return false;
}

void HttpMonTh::CreateMarker() const {
  // Created or emptied; never written through a symlink planted in its place.
  const std::string path = managerDir_ + "/" + kMarkerName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

void HttpMonTh::AppendServiceLog(const std::string& text) {
  ServiceLog(managerDir_, clock_, kServiceLogAttempts).Write(text);
}

}  // namespace sn::manager
