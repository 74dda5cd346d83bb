// The online photo album under "oa::": the album service's scanner as the explorer sees it, the
// connection with the configured service address, and the rules of the album operations (new
// album, delete photos, upload files) the explorer configuration applies to its active list.
#pragma once

#include <string>
#include <vector>

class IScanner;

// An element of the album: a photo, an album (receives uploads) or a container (albums are made
// in it). Scan results of the album service are file results and album elements at once.
class COAScannerElement {
public:
    enum Kind { kPhoto = 1, kAlbum = 2, kContainer = 3 };
    virtual ~COAScannerElement() = default;
    virtual int GetElementKind() = 0;
};

// The album service's scanner: logs in and out, hands out the album's root scanner and carries
// out the album operations.
class COAScanner {
public:
    virtual ~COAScanner() = default;
    // Logs in; true once connected (it stays connected).
    virtual bool ConnectAlbumService(const std::string& address) = 0;
    // True when it was not connected or the logout succeeded.
    virtual bool DisconnectAlbumService() = 0;
    virtual bool IsConnected() = 0;
    // A new root scanner of the album, the caller's; null when it cannot be made.
    virtual IScanner* CreateAlbumScanner() = 0;
    // A new album in a container; the service keeps at most 30 characters of the name.
    virtual bool CreateAlbum(const std::string& name, COAScannerElement* parent) = 0;
    virtual bool DeleteAlbumItem(COAScannerElement* element) = 0;
    virtual bool UploadFiles(COAScannerElement* album, const std::vector<std::string>& paths) = 0;
};

// The scanner of a program without an album service: it never connects.
class COfflineAlbumScanner : public COAScanner {
public:
    bool ConnectAlbumService(const std::string&) override { return false; }
    bool DisconnectAlbumService() override { return true; }
    bool IsConnected() override { return false; }
    IScanner* CreateAlbumScanner() override { return nullptr; }
    bool CreateAlbum(const std::string&, COAScannerElement*) override { return false; }
    bool DeleteAlbumItem(COAScannerElement*) override { return false; }
    bool UploadFiles(COAScannerElement*, const std::vector<std::string>&) override { return false; }
};

// One configuration's album connection: the scanner (made on first use by the services table's
// maker, else the offline one) and the service address, read once.
class ExplorerOnlineAlbum {
public:
    ExplorerOnlineAlbum() = default;
    ExplorerOnlineAlbum(const ExplorerOnlineAlbum&) = delete;
    ExplorerOnlineAlbum& operator=(const ExplorerOnlineAlbum&) = delete;
    // Logs out and deletes an owned scanner.
    ~ExplorerOnlineAlbum();

    // Makes the scanner when there is none, then connects it once with the address ("SyncURL"
    // of "WEB": the program settings', by default the installation data's, by default the
    // service's own). An address that is neither https nor plain http to this machine is not
    // used: no login is sent in the clear. False when not connected.
    bool Open();
    // False without a scanner; else the logout's answer.
    bool Close();
    // The album's root scanner (the caller's) when connected; null otherwise.
    IScanner* CreateRootScanner();
    COAScanner* Scanner() const { return m_scanner; }
    bool IsConnected() const { return m_scanner && m_scanner->IsConnected(); }
    const std::string& Address() const { return m_address; }
    // Replaces the scanner (the old one deleted when owned and different).
    void SetScanner(COAScanner* scanner, bool owned);

    // The question before deleting: the photo's name for one line, else the count of lines.
    static std::string DeleteQuestion(size_t count, const std::string& firstName);
    // Deletes the photos among the elements (albums and containers stay); the answer of the last
    // deletion tried, false when none was.
    bool DeleteElements(const std::vector<COAScannerElement*>& elements);
    // Uploads the files into the album the location shows: the result of its parent level whose
    // name is the location's last component, when that is an album. True when uploaded.
    bool UploadIntoShownAlbum(IScanner* parentLevel, const std::string& location,
                              const std::vector<std::string>& files);

    // Only these addresses are connected to: "https://...", or "http://" to localhost, 127.x or
    // [::1] (a service on this machine).
    static bool IsUsableAddress(const std::string& address);
    // The address a new configuration connects with.
    static std::string ConfiguredAddress();

    // The name of the folder a location names last ("oa::\nA\nB\n" gives "B"); empty for the
    // album's root.
    static std::string LastComponent(const std::string& location);
    // The location one level up ("oa::\nA\nB\n" gives "oa::\nA\n"); the bare "oa::\n" above the
    // first level; empty for the root itself.
    static std::string ParentLocation(const std::string& location);

private:
    COAScanner* m_scanner = nullptr;
    bool m_owned = false;
    bool m_addressRead = false;
    std::string m_address;
};
