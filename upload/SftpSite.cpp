#include "upload/SftpSite.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Network.h"
#include "upload/Digest.h"
#include "upload/SshHostKey.h"

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vidlume::upload {

namespace {

constexpr int connectTimeoutMs = 15000;
// A server that answers nothing for this long is taken as gone.
constexpr long sessionTimeoutMs = 60000;
constexpr std::size_t largestName = 4096;
constexpr std::size_t largestFolder = 200000;

std::string sftpStatusText(unsigned long status)
{
    switch (status) {
    case LIBSSH2_FX_NO_SUCH_FILE: return "no such file or folder";
    case LIBSSH2_FX_PERMISSION_DENIED: return "permission denied";
    // OpenSSH's server answers a full disk or an exceeded quota with this one too.
    case LIBSSH2_FX_FAILURE: return "the server reports a failure (a full disk gives this, for example)";
    case LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM: return "no space left on the server's disk";
    case LIBSSH2_FX_QUOTA_EXCEEDED: return "the quota is exceeded";
    case LIBSSH2_FX_FILE_ALREADY_EXISTS: return "the file already exists";
    case LIBSSH2_FX_WRITE_PROTECT: return "the server's disk is write-protected";
    case LIBSSH2_FX_NOT_A_DIRECTORY: return "not a folder";
    case LIBSSH2_FX_NO_CONNECTION:
    case LIBSSH2_FX_CONNECTION_LOST: return "the connection was lost";
    default: return "SFTP status " + std::to_string(status);
    }
}

/// What a private key file holds, as far as choosing how to use it goes.
struct KeyFileKind
{
    bool rsa = false;
    bool encrypted = false;
};

/// Reads the start of an OpenSSH or PEM private key file.
KeyFileKind inspectKeyFile(const std::string& text)
{
    KeyFileKind kind;
    if (text.find("BEGIN RSA PRIVATE KEY") != std::string::npos)
        kind.rsa = true;
    if (text.find("ENCRYPTED") != std::string::npos)
        kind.encrypted = true;
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const auto start = text.find(begin);
    if (start == std::string::npos)
        return kind;
    const auto end = text.find("-----END", start + begin.size());
    std::string body;
    for (std::size_t i = start + begin.size(); i < std::min(end, text.size()); ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i])))
            body += text[i];
    }
    const std::string bytes = fromBase64(body);
    // "openssh-key-v1\0", then strings of 4-byte length: cipher, kdf, kdf options,
    // a count, then the first public key, which starts with its type.
    std::size_t at = 15;
    const auto next = [&bytes, &at]() -> std::string {
        if (at + 4 > bytes.size())
            return {};
        const std::uint32_t length = std::uint32_t(std::uint8_t(bytes[at])) << 24 |
                                     std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
                                     std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
        at += 4;
        if (length > bytes.size() - at)
            return {};
        std::string value = bytes.substr(at, length);
        at += length;
        return value;
    };
    if (bytes.compare(0, 15, std::string("openssh-key-v1\0", 15)) != 0)
        return kind;
    kind.encrypted = next() != "none";
    next();
    next();
    at += 4;
    const std::string publicKey = next();
    kind.rsa = publicKey.size() > 11 && publicKey.compare(4, 7, "ssh-rsa") == 0;
    return kind;
}

bool offers(const char* methods, const char* method)
{
    if (!methods)
        return false;
    const std::string list = std::string(",") + methods + ",";
    return list.find(std::string(",") + method + ",") != std::string::npos;
}

class SftpSite;

class SftpWriter : public RemoteWriter
{
public:
    SftpWriter(SftpSite& site, LIBSSH2_SFTP_HANDLE* handle, std::string path)
        : m_site(site), m_handle(handle), m_path(std::move(path))
    {
    }
    ~SftpWriter() override
    {
        if (m_handle)
            libssh2_sftp_close(m_handle);
    }
    void write(const char* data, std::size_t size) override;
    void finish() override;

private:
    SftpSite& m_site;
    LIBSSH2_SFTP_HANDLE* m_handle;
    std::string m_path;
};

class SftpSite : public RemoteSite
{
public:
    SftpSite(const UploadUrl& url, const SshLogin& login);
    ~SftpSite() override { close(); }

    std::optional<std::vector<RemoteEntry>> list(const std::string& folder) override;
    void makeFolder(const std::string& folder) override
    {
        const std::string path = serverPath(folder);
        if (libssh2_sftp_mkdir(m_sftp, path.c_str(), 0755) != 0)
            fail("Cannot make the folder " + path + " on the server");
    }
    std::optional<std::string> readSmall(const std::string& path, std::size_t maxBytes) override;
    std::unique_ptr<RemoteWriter> openForWriting(const std::string& path, std::uint64_t offset) override
    {
        const std::string full = serverPath(path);
        unsigned long flags = LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | (offset == 0 ? LIBSSH2_FXF_TRUNC : 0);
        LIBSSH2_SFTP_HANDLE* handle = libssh2_sftp_open(m_sftp, full.c_str(), flags, 0644);
        if (!handle)
            fail("Cannot write " + full + " on the server");
        if (offset)
            libssh2_sftp_seek64(handle, offset);
        return std::make_unique<SftpWriter>(*this, handle, full);
    }
    void remove(const std::string& path) override
    {
        const std::string full = serverPath(path);
        if (libssh2_sftp_unlink(m_sftp, full.c_str()) != 0)
            fail("Cannot remove " + full + " on the server");
    }
    void rename(const std::string& from, const std::string& to) override
    {
        const std::string source = serverPath(from), target = serverPath(to);
        if (libssh2_sftp_rename_ex(m_sftp, source.c_str(), unsigned(source.size()), target.c_str(),
                                   unsigned(target.size()), LIBSSH2_SFTP_RENAME_OVERWRITE |
                                       LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE) != 0)
            fail("Cannot rename " + source + " to " + target + " on the server");
    }
    // OpenSSH's server speaks SFTP version 3, whose rename refuses an existing
    // target; libssh2 offers no call for its posix-rename extension.
    bool renameReplaces() const override { return false; }

    [[noreturn]] void fail(const std::string& what)
    {
        const int error = libssh2_session_last_errno(m_session);
        if (error == LIBSSH2_ERROR_SFTP_PROTOCOL)
            throw RemoteError(what + ": " + sftpStatusText(libssh2_sftp_last_error(m_sftp)));
        char* message = nullptr;
        libssh2_session_last_error(m_session, &message, nullptr, 0);
        throw RemoteError(what + ": " + (message && *message ? message : "the connection failed"));
    }

private:
    std::string serverPath(const std::string& relative) const
    {
        if (relative.empty())
            return m_base.empty() ? "." : m_base;
        if (m_base.empty())
            return relative;
        return m_base == "/" ? "/" + relative : m_base + "/" + relative;
    }
    void open(const UploadUrl& url, const SshLogin& login);
    void close()
    {
        if (m_sftp)
            libssh2_sftp_shutdown(m_sftp);
        if (m_session) {
            libssh2_session_disconnect(m_session, "done");
            libssh2_session_free(m_session);
        }
        platform::closeSocket(m_socket);
        m_sftp = nullptr;
        m_session = nullptr;
        m_socket = -1;
    }
    void logIn(const SshLogin& login, const std::string& user);
    void makeBase();

    int m_socket = -1;
    LIBSSH2_SESSION* m_session = nullptr;
    LIBSSH2_SFTP* m_sftp = nullptr;
    std::string m_base;
};

void SftpWriter::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = libssh2_sftp_write(m_handle, data, size);
        if (wrote <= 0)
            m_site.fail("Cannot write " + m_path + " on the server");
        data += wrote;
        size -= std::size_t(wrote);
    }
}

void SftpWriter::finish()
{
    LIBSSH2_SFTP_HANDLE* handle = m_handle;
    m_handle = nullptr;
    if (libssh2_sftp_close(handle) != 0)
        m_site.fail("Cannot finish writing " + m_path + " on the server");
}

SftpSite::SftpSite(const UploadUrl& url, const SshLogin& login) : m_base(url.path)
{
    // A refused host key or login ends here: no destructor runs for a
    // constructor that throws, so the SSH connection is closed first.
    try {
        open(url, login);
    } catch (...) {
        close();
        throw;
    }
}

void SftpSite::open(const UploadUrl& url, const SshLogin& login)
{
    static const int initialized = libssh2_init(0);
    (void)initialized;
    std::string error;
    m_socket = platform::connectTcp(url.host, url.port, connectTimeoutMs, error);
    if (m_socket < 0)
        throw RemoteError("Cannot reach the server: " + error);
    m_session = libssh2_session_init();
    if (!m_session)
        throw RemoteError("Cannot start an SSH connection");
    libssh2_session_set_blocking(m_session, 1);
    libssh2_session_set_timeout(m_session, sessionTimeoutMs);
    // Keys libssh2 checks well first; the old ssh-rsa only where a server has nothing else.
    libssh2_session_method_pref(m_session, LIBSSH2_METHOD_HOSTKEY,
                                "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,ssh-rsa");
    if (libssh2_session_handshake(m_session, m_socket) != 0) {
        char* message = nullptr;
        libssh2_session_last_error(m_session, &message, nullptr, 0);
        throw RemoteError("The SSH handshake with " + url.host + " failed: " + (message ? message : "?"));
    }
    checkHostKey(m_session, url.host, url.port, login.knownHostsFile, login.acceptFingerprint);

    std::string user = login.user.empty() ? url.user : login.user;
    if (user.empty())
        user = platform::loginName();
    if (user.empty())
        throw Error("No user name to log in with: give --user or user@ in the URL");
    logIn(login, user);

    m_sftp = libssh2_sftp_init(m_session);
    if (!m_sftp)
        throw RemoteError("The server at " + url.host + " offers no SFTP");
    makeBase();
}

void SftpSite::logIn(const SshLogin& login, const std::string& user)
{
    const unsigned userLength = unsigned(user.size());
    const char* methods = libssh2_userauth_list(m_session, user.c_str(), userLength);
    if (libssh2_userauth_authenticated(m_session))
        return;
    std::vector<std::string> tried;
    bool rsaRefused = false;

    if (offers(methods, "publickey") && platform::sshAgentMayRun()) {
        LIBSSH2_AGENT* agent = libssh2_agent_init(m_session);
        if (agent && libssh2_agent_connect(agent) == 0 && libssh2_agent_list_identities(agent) == 0) {
            tried.push_back("the SSH agent's keys");
            libssh2_agent_publickey* identity = nullptr;
            libssh2_agent_publickey* previous = nullptr;
            while (libssh2_agent_get_identity(agent, &identity, previous) == 0) {
                previous = identity;
                if (libssh2_agent_userauth(agent, user.c_str(), identity) == 0)
                    break;
            }
            libssh2_agent_disconnect(agent);
        }
        if (agent)
            libssh2_agent_free(agent);
        if (libssh2_userauth_authenticated(m_session))
            return;
    }

    std::vector<std::string> keyFiles;
    if (!login.identityFile.empty()) {
        keyFiles.push_back(login.identityFile);
    } else {
        for (const char* name : {"id_ed25519", "id_ecdsa"}) {
            const std::string file = platform::userSshFile(name);
            if (!file.empty() && platform::fileExists(file))
                keyFiles.push_back(file);
        }
    }
    for (const std::string& file : keyFiles) {
        if (!offers(methods, "publickey"))
            break;
        std::string text;
        if (const int error = platform::readSmallFile(file, 64 * 1024, text)) {
            if (!login.identityFile.empty())
                throw Error("Cannot read the key " + file + ": " + platform::systemErrorText(error));
            continue;
        }
        const KeyFileKind kind = inspectKeyFile(text);
        const auto forget = [&text] { std::memset(text.data(), 0, text.size()); };
        if (kind.rsa) {
            forget();
            rsaRefused = true;
            continue;
        }
        std::string passphrase;
        if (kind.encrypted) {
            const auto asked = login.passphrase ? login.passphrase("Passphrase for " + file + ": ") : std::nullopt;
            if (!asked) {
                forget();
                if (!login.identityFile.empty())
                    throw Error("The key " + file +
                                " is protected by a passphrase, and there is no terminal to ask it on");
                continue;
            }
            passphrase = *asked;
        }
        tried.push_back("the key " + file);
        // The key as read here, not its path: libssh2 would open the path in
        // the system's code page on Windows, which cannot name every profile folder.
        const int result = libssh2_userauth_publickey_frommemory(m_session, user.c_str(), userLength, nullptr, 0,
                                                                 text.data(), text.size(), passphrase.c_str());
        forget();
        std::memset(passphrase.data(), 0, passphrase.size());
        if (result == 0)
            return;
        if ((result == LIBSSH2_ERROR_FILE || result == LIBSSH2_ERROR_KEYFILE_AUTH_FAILED) && kind.encrypted)
            throw Error("The key " + file + " cannot be opened: wrong passphrase?");
    }

    const bool byPassword = offers(methods, "password");
    const bool byKeyboard = offers(methods, "keyboard-interactive");
    if (byPassword || byKeyboard) {
        const auto password = login.password ? login.password() : std::nullopt;
        if (password) {
            tried.push_back("a password");
            if (byPassword && libssh2_userauth_password_ex(m_session, user.c_str(), userLength, password->c_str(),
                                                           unsigned(password->size()), nullptr) == 0)
                return;
            if (byKeyboard) {
                static thread_local const std::string* answer = nullptr;
                answer = &*password;
                const auto respond = [](const char*, int, const char*, int, int count,
                                        const LIBSSH2_USERAUTH_KBDINT_PROMPT*,
                                        LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void**) {
                    for (int i = 0; i < count; ++i) {
                        responses[i].text = static_cast<char*>(std::malloc(answer->size() + 1));
                        std::memcpy(responses[i].text, answer->c_str(), answer->size() + 1);
                        responses[i].length = unsigned(answer->size());
                    }
                };
                const int result =
                    libssh2_userauth_keyboard_interactive_ex(m_session, user.c_str(), userLength, respond);
                answer = nullptr;
                if (result == 0)
                    return;
            }
        }
    }

    std::string how;
    for (const std::string& way : tried)
        how += (how.empty() ? "" : ", ") + way;
    std::string text = "The server refused the login of " + user;
    text += how.empty() ? " (nothing to log in with: no agent key, key file or password)" : " with " + how;
    if (rsaRefused)
        text += ". RSA keys cannot be used: this build's SSH library signs them only with SHA-1, which "
                "current servers refuse. Use an ed25519 or ECDSA key (ssh-keygen -t ed25519)";
    throw RemoteError(text + ". Nothing was sent");
}

void SftpSite::makeBase()
{
    if (m_base.empty() || m_base == "/")
        return;
    // Each folder on the way, from the top: the ones that exist are passed.
    std::size_t at = m_base[0] == '/' ? 1 : 0;
    for (;;) {
        const std::size_t slash = m_base.find('/', at);
        const std::string folder = m_base.substr(0, slash);
        LIBSSH2_SFTP_ATTRIBUTES attributes = {};
        if (libssh2_sftp_stat(m_sftp, folder.c_str(), &attributes) != 0) {
            if (libssh2_sftp_mkdir(m_sftp, folder.c_str(), 0755) != 0)
                fail("Cannot make the folder " + folder + " on the server");
        } else if (!LIBSSH2_SFTP_S_ISDIR(attributes.permissions)) {
            throw RemoteError(folder + " on the server is not a folder");
        }
        if (slash == std::string::npos)
            return;
        at = slash + 1;
    }
}

std::optional<std::vector<RemoteEntry>> SftpSite::list(const std::string& folder)
{
    const std::string path = serverPath(folder);
    LIBSSH2_SFTP_HANDLE* handle = libssh2_sftp_opendir(m_sftp, path.c_str());
    if (!handle) {
        if (libssh2_session_last_errno(m_session) == LIBSSH2_ERROR_SFTP_PROTOCOL &&
            libssh2_sftp_last_error(m_sftp) == LIBSSH2_FX_NO_SUCH_FILE)
            return std::nullopt;
        fail("Cannot list the folder " + path + " on the server");
    }
    std::vector<RemoteEntry> entries;
    std::vector<char> name(largestName + 1);
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES attributes = {};
        const int length = libssh2_sftp_readdir(handle, name.data(), largestName, &attributes);
        if (length == 0)
            break;
        if (length < 0) {
            libssh2_sftp_closedir(handle);
            fail("Cannot list the folder " + path + " on the server");
        }
        const std::string entryName(name.data(), std::size_t(length));
        // A name no file system of ours could hold is passed over.
        if (entryName == "." || entryName == ".." || entryName.find('/') != std::string::npos ||
            entryName.find('\0') != std::string::npos)
            continue;
        if (entries.size() >= largestFolder) {
            libssh2_sftp_closedir(handle);
            throw RemoteError("The folder " + path + " on the server holds too many entries");
        }
        RemoteEntry entry;
        entry.name = entryName;
        if (attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) {
            entry.isFolder = LIBSSH2_SFTP_S_ISDIR(attributes.permissions);
            entry.isFile = LIBSSH2_SFTP_S_ISREG(attributes.permissions);
        }
        if (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE)
            entry.size = attributes.filesize;
        else
            entry.isFile = false; // of unknown size: never taken as the same
        entries.push_back(std::move(entry));
    }
    libssh2_sftp_closedir(handle);
    return entries;
}

std::optional<std::string> SftpSite::readSmall(const std::string& path, std::size_t maxBytes)
{
    const std::string full = serverPath(path);
    LIBSSH2_SFTP_HANDLE* handle = libssh2_sftp_open(m_sftp, full.c_str(), LIBSSH2_FXF_READ, 0);
    if (!handle)
        return std::nullopt;
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    bool whole = false;
    for (;;) {
        const ssize_t got = libssh2_sftp_read(handle, buffer.data(), buffer.size());
        if (got < 0)
            break;
        if (got == 0) {
            whole = true;
            break;
        }
        if (bytes.size() + std::size_t(got) > maxBytes)
            break;
        bytes.append(buffer.data(), std::size_t(got));
    }
    libssh2_sftp_close(handle);
    if (!whole)
        return std::nullopt;
    return bytes;
}

} // namespace

std::unique_ptr<RemoteSite> connectSftp(const UploadUrl& url, const SshLogin& login)
{
    return std::make_unique<SftpSite>(url, login);
}

} // namespace vidlume::upload
