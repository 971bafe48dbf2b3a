// SNHttp: the data server the consoles talk to; runs in the foreground until SIGTERM.
#include "platform/service_host.h"
#include "server/server_app.h"

int main() {
  sn::ServiceHost host;  // first: a stop signal from now on ends the program in order
  return host.Run([](std::stop_token stop) {
    sn::server::ServerApp app(sn::server::ServerApp::Defaults());
    return app.Run(stop);
  });
}
