#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/RomImageStream.h"
#include "link/FlashWrConfig.h"
#include "link/OperatorDisplay.h"
#include "link/ReceiveRing.h"
#include "platform/AccessSettings.h"
#include "platform/LogMemo.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/SerialPort.h"

namespace nv7 {

// The one-time start and the test of the process-wide wait timer.
// Mode 0 starts it and returns true; mode 1 returns whether ms have passed
// since the start, right across the 32-bit wrap; any other mode is false.
bool TickTimeout(int mode, std::uint32_t ms);
// The test of mode 1 on explicit counts, for the wrap.
bool TickElapsed(std::uint32_t now, std::uint32_t start, std::uint32_t ms);

// What the controller is given besides the settings: the port it owns and
// the services it borrows from its owner.
struct LinkServices {
    std::unique_ptr<SerialPort> port;
    MessagePump* pump = nullptr;          // borrowed; must outlive the controller
    MessageBox* messageBox = nullptr;     // borrowed; may be null (nothing shown)
    AccessSettingsSource accessSettings;  // empty: the installation's file
};

// The link controller: owns the serial link to the R/W, the receive ring,
// its copy of the settings and the ROM image. Every device operation is
// synchronous and returns true or false.
//
// Its operations live in the folder of their subsystem: the transport and the
// R/W commands in link/, the image in image/, the boot mode in boot/.
class TFlashWrRXCont {
  public:
    TFlashWrRXCont(OperatorDisplay* owner, LogMemo* memo, const TFlashWrConfig& settings,
                   LinkServices services);
    ~TFlashWrRXCont();
    TFlashWrRXCont(const TFlashWrRXCont&) = delete;
    TFlashWrRXCont& operator=(const TFlashWrRXCont&) = delete;

    // ---- transport -------------------------------------------------------
    void AddLog(const QString& text, bool force = false);
    std::int64_t SendBytes(const std::uint8_t* bytes, std::size_t count, bool clearFirst,
                           bool quiet = false);
    std::int32_t RxCount() const { return ring_.count(); }
    std::uint8_t RxByte() { return ring_.take(); }
    void RxClear();
    bool OpenPort(std::uint8_t portNumber);
    void ClosePort();
    void CommX1RxChar(std::size_t count);
    void CommX1Error(LineErrors errors);
    // The reply wait: true when at least count bytes are unread within limitMs.
    bool WaitReply(std::uint32_t limitMs, std::int32_t count);
    // Sleeps without pumping, as the fixed pauses of the sequences do.
    void Sleep(std::uint32_t ms);

    // ---- settings ---------------------------------------------------------
    void SetCpuRomSize(std::int32_t cpuType, std::int32_t romSizeCode);
    // Applies Port, BaudRate, ParityBits and FlowCont of the record to the port.
    void ApplyPortSettings();

    // ---- R/W and interface-board commands --------------------------------
    bool RwRestart();
    bool IfRestart();
    bool Esp32ParamSysMode();
    bool Esp32ParamUart(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    bool DousaModeGet(std::uint8_t& mode, std::uint8_t& second, std::uint8_t& option);
    bool DousaModeSet(std::uint8_t mode, std::uint8_t second, bool save, std::uint16_t word,
                      std::uint8_t option);
    bool SetRwSpeed(std::int32_t speed);
    bool TxOnOff(std::uint8_t on);
    bool PassThroughCmd(std::uint8_t code, const std::uint8_t* data, std::size_t count,
                        std::int32_t& length, std::uint8_t* buffer);
    bool EepromRdWrCmd(std::uint8_t block, std::uint8_t address, std::int32_t replyLength,
                       const std::uint8_t* data, std::uint8_t wordCount);
    bool EepromWrite(std::uint8_t block, std::uint8_t address, const std::uint8_t* data,
                     std::uint8_t wordCount);
    bool EepromRead(std::uint8_t block, std::uint8_t address, std::uint8_t* buffer,
                    std::uint8_t wordCount);
    bool EepromInitCmd(bool init, bool scanMode);
    bool WaitRwAck(std::int32_t n);
    bool GetRomVersion(bool log);
    bool GetIfbRomVersion(bool log);
    bool GetModelName(bool log);
    bool SetProgMode();

    // ---- ROM image ----------------------------------------------------------
    // Why LoadRomData returned false, beyond the result itself.
    enum class RomFileError {
        None,                  // loaded, or the records failed (image blank, not loaded)
        UnsupportedExtension,  // neither ".HEX" nor ".MOT": nothing changed, nothing logged
        Unreadable,            // could not be opened or read: nothing changed, nothing logged
    };

    void InitRomImage();
    // Running CRC over a block: start 0xFFFF, reflected 0x8408 table, not inverted.
    static std::uint16_t CalcCrc16(const std::uint8_t* data, std::uint32_t count);
    // CRC-16/X-25 over RomStart..CrcEnd. Positions past the image's end (the
    // window was enlarged after the image was sized) count as 0xFF.
    std::uint16_t RomImageCrc();
    // Loads a ".HEX" or ".MOT" file (extension in any case), then logs
    // "CRC: XXXX". An unreadable file is no exception here: false, with
    // LastRomFileError Unreadable and LastRomFileErrorText naming the file and
    // the reason, for the caller to show; the image stays as it was.
    bool LoadRomData(const QString& path);
    bool LoadHexFile(const QString& path);
    bool LoadMotFile(const QString& path);
    bool ParseIntelHex(const QStringList& lines);
    bool ParseMotorola(const QStringList& lines);
    static std::int32_t HexToInt(const QString& text);
    // Writes a raw image in at offset 0 and marks it loaded, as start-up does
    // with the embedded firmware.
    void CopyRomImage(const QByteArray& bytes);
    RomFileError LastRomFileError = RomFileError::None;
    QString LastRomFileErrorText;

    // ---- state other parts read and write -----------------------------------
    TFlashWrConfig FlashWrConfig;  // the controller's copy of the settings
    DeviceCodeBytes DeviceCode{};
    std::uint32_t RomStart = 0;
    std::uint32_t RomEnd = 0;
    std::uint32_t CrcEnd = 0;
    RomImageStream RomImage;
    bool RomDataLoaded = false;
    bool fDispDebugInfo = false;
    bool fDispTxInfo = true;
    bool fDispRecInfo = true;
    bool LinkReady = false;
    // Set by SetProgMode when the R/W answered its request with a refusal.
    bool ProgModeRefused = false;
    bool ReWriteMode = false;
    QString LinkMessage;
    std::array<char, 10> RomVersion{};  // 9 characters and a terminating zero
    std::array<char, 10> ModelName{};

    SerialPort& CommX1() { return *port_; }
    const ReceiveRing& ReceiveBuffer() const { return ring_; }
    OperatorDisplay* Owner() const { return owner_; }
    LogMemo* Memo() const { return memo_; }
    void SetMemo(LogMemo* memo) { memo_ = memo; }
    MessageBox* Messages() const { return messageBox_; }
    // The installation's access settings, read afresh for every use.
    AccessSettings ReadAccessSettings() const;

    // Text of a byte dump: prefix, then every byte as two upper-case hex
    // digits and a blank.
    static QString ByteDump(const QString& prefix, const std::uint8_t* bytes, std::size_t count);
    static QString ByteDump(const QString& prefix, const std::vector<std::uint8_t>& bytes) {
        return ByteDump(prefix, bytes.data(), bytes.size());
    }

  private:
    // Sends a frame built from the command table, with the header and byte
    // lines when the transmit log is on.
    void SendRwFrame(const QString& header, const std::vector<std::uint8_t>& frame,
                     bool forceByteLine = false);
    bool TakeResponseAccepted();
    void TakeBytes(std::uint8_t* into, std::size_t count);
    void DropBytes(std::size_t count);
    bool ReadNineCharacters(std::array<char, 10>& into);

    OperatorDisplay* owner_;
    LogMemo* memo_;
    std::unique_ptr<SerialPort> port_;
    MessagePump* pump_;
    MessageBox* messageBox_;
    AccessSettingsSource accessSettings_;
    ReceiveRing ring_;
    bool overflowLogged_ = false;
};

}  // namespace nv7
