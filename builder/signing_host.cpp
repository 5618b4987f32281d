/*
 * Turns the signing options into an osslsigncode command, runs it in a child process and collects
 * its output through a pipe. The parent drains the pipe first and reaps the child afterwards, so a
 * child with much to say cannot block on a full pipe. A child that does not exit with 0 has its
 * output file removed and leads to a BuildError.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "build_error.h"
#include "signing.h"

void SignInstaller(const std::string& unsignedFile, const std::string& out, const SigningOptions& o) {
  std::vector<std::string> args = {"osslsigncode", "sign"};
  bool pkcs12 = o.certificate.empty();
  if (pkcs12) {
    args.insert(args.end(), {"-pkcs12", o.key});
  } else {
    args.insert(args.end(), {"-certs", o.certificate, "-key", o.key});
  }
  if (!o.passwordFile.empty()) args.insert(args.end(), {"-readpass", o.passwordFile});
  if (!o.description.empty()) args.insert(args.end(), {"-n", o.description});
  if (!o.timestampUrl.empty()) args.insert(args.end(), {"-ts", o.timestampUrl});
  args.insert(args.end(), {"-h", "sha256", "-in", unsignedFile, "-out", out});

  int pipeFd[2];
  if (pipe(pipeFd) != 0) throw BuildError("cannot start osslsigncode");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    dup2(pipeFd[1], 2);
    close(pipeFd[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "not found\n");
    // Status 127 is what the parent takes to mean that the program was not found; _exit leaves
    // without flushing stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held this end open, the read loop would never see end of file.
  close(pipeFd[1]);
  std::string said;
  char buf[1024];
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(pipeFd[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) throw BuildError("cannot start osslsigncode");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    unlink(out.c_str());
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      throw BuildError("--sign needs osslsigncode (the Debian package osslsigncode); it was not found");
    }
    throw BuildError("osslsigncode could not sign the installer:\n" + said);
  }
}
