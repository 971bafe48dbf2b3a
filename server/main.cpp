// SNHttp: the data server the consoles talk to; runs in the foreground until SIGTERM.
#include "common/system/private_files.h"
#include "platform/service_host.h"
#include "server/server_app.h"

int main() {
  sn::UsePrivateFileModes();  // before any file is made
  sn::ServiceHost host;       // first: a stop signal from now on ends the program in order
  return host.Run([](std::stop_token stop) {
    sn::server::ServerApp app(sn::server::ServerApp::Defaults());
    return app.Run(stop);
  });
}
