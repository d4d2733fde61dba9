#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "image/RomImageStream.h"
#include "link/FlashWrConfig.h"
#include "link/OperatorDisplay.h"
#include "link/ReceiveRing.h"
#include "link/RwFrame.h"
#include "link/SearchProgress.h"
#include "platform/AccessSettings.h"
#include "platform/LogMemo.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/SecretEchoes.h"
#include "platform/SerialPort.h"

namespace nv7 {

// A version or model text for the log: printable ASCII as it is, any other
// byte as \xHH, so line noise never lands raw in the memo.
QString ShownText(const char* text);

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
    // The one log sink, for the window's and the flows' lines too: a line is
    // written when forced or while fDispDebugInfo is on, and a memo holding
    // 1000 lines is emptied before the next.
    void AddLog(const QString& text, bool force = false);
    std::int64_t SendBytes(const std::uint8_t* bytes, std::size_t count, bool clearFirst,
                           bool quiet = false);
    // Sends a frame that carries an access code, after clearing the ring:
    // never logged, and the port learns which bytes are secret.
    std::int64_t SendSecretBytes(const std::uint8_t* bytes, std::size_t count,
                                 const SecretBytes& secrets);
    std::int32_t RxCount() const { return ring_.count(); }
    std::uint8_t RxByte() { return ring_.take(); }
    void RxClear();
    bool OpenPort(std::uint8_t portNumber);
    void ClosePort();
    // The port the link is set to: the one the last OpenPort named, which the
    // update sequence and the repeat mode open again. The settings' Port is
    // the operator's choice and the maintenance commands keep to it; the two
    // part after a search that found nothing or a port that would not open.
    QString CurrentPortName() const;
    // Its number for OpenPort; nothing when the name is not one OpenPort takes.
    std::optional<std::uint8_t> CurrentPortNumber() const;
    void CommX1RxChar(std::size_t count);
    void CommX1Error(LineErrors errors);
    // The reply wait: true when at least count bytes are unread within limitMs.
    bool WaitReply(std::uint32_t limitMs, std::int32_t count);
    // The reply wait of the R/W and board commands: true when a whole reply
    // frame of the awaited shape is in within limitMs; it then starts at the
    // read position, and whatever came before it is dropped.
    bool WaitRwFrame(std::uint32_t limitMs, const RwReplyShape& shape);
    // Sleeps without pumping, as the fixed pauses of the sequences do.
    void Sleep(std::uint32_t ms);
    // The pause inside a reply wait's pass: up to ms, over early when bytes
    // come in. On a pump without an event loop it is a plain sleep; so is it
    // after a line error, since the event loop of a pulled line spins.
    void PollPause(std::uint32_t ms);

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

    // ---- boot mode ----------------------------------------------------------
    // The RX serial boot mode (boot/). Every command clears the receive ring,
    // sends its frame and waits; the result is true on the awaited answer.
    // Sized replies go into a caller's buffer of at least kSizedReplyBytes.
    static constexpr std::size_t kSizedReplyBytes = 258;
    static constexpr std::size_t kReplyBufferBytes = 1280;
    using IdCodeBytes = std::array<std::uint8_t, kIdCodeLength>;

    static std::uint8_t BootSum(const std::uint8_t* bytes, std::size_t count);
    bool WaitRxCount(std::uint32_t timeoutMs, std::int32_t count);
    bool WaitAck(std::uint8_t expected, std::uint32_t timeoutMs);
    // Whether the last WaitAck heard any byte: a refusal, unlike silence.
    bool AckAnswered() const { return ackAnswered_; }
    // Of the last boot-mode reply awaited: whether any byte came, and the
    // error code when the boot program answered with an error response.
    bool BootAnswered() const { return bootAnswered_; }
    std::optional<std::uint8_t> BootErrorCode() const { return bootErrorCode_; }
    bool ReadSizedReply(std::uint8_t replyCode, std::uint32_t timeoutMs, std::int32_t& length,
                        std::uint8_t* buffer);
    bool ReadLongReply(std::uint8_t replyCode, std::uint32_t timeoutMs, std::int32_t& length);
    bool SendCodeWaitAck(std::uint8_t code, std::uint8_t ack);
    bool SendInquiry(std::uint8_t code, std::uint8_t replyCode, std::int32_t& length,
                     std::uint8_t* buffer);

    bool SupportDeviceInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool DeviceSelect(const DeviceCodeBytes& code);
    bool ClockModeInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool ClockModeSelect(std::uint8_t mode);
    bool TeibaiInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool FrequencyInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool UserBootAreaInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool UserAreaInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool WriteSizeInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool DataAreaCheckInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool DataAreaInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool NewBitRateSelect(std::uint16_t rate, std::uint16_t frequency, std::uint8_t ratio1,
                          std::uint8_t ratio2);
    bool ProgEraseTransition(std::uint8_t& state);
    bool BootStatusInquiry(std::uint8_t* buffer, std::int32_t& length);
    bool IdCodeSend(const IdCodeBytes& code);  // never logged
    bool UserBootAreaSelect();
    bool UserAreaSelect();
    // 256 bytes at address; address 0xFFFFFFFF ends programming and sends no data.
    bool Write256(std::uint32_t address, const std::uint8_t* data);
    bool EraseSelect();
    bool BlockErase(std::uint8_t block);
    bool BlockEraseAddr(std::uint32_t address);
    // The reply lands in ReplyBuffer(), its data from index 5.
    bool MemoryRead(std::uint8_t area, std::uint32_t address, std::uint32_t length, bool userBoot,
                    std::int32_t& frameLength);
    bool UserBootAreaSum(std::uint8_t* buffer, std::int32_t& length);
    bool UserAreaSum(std::uint8_t* buffer, std::int32_t& length);
    bool DataAreaSum(std::uint8_t* buffer, std::int32_t& length);
    bool UserBootAreaBlankCheck();
    bool UserAreaBlankCheck();
    bool ReadLockBitStatus(std::uint32_t address, std::uint8_t& status);
    bool LockBitProgram(std::uint32_t address);
    bool LockBitEnable();
    bool LockBitDisable();
    void UserBootRestart();  // the echo is awaited, its outcome not reported
    bool UserBootCrcQuery();

    bool BitRateMatch();
    bool BootConnect();
    bool IdCodeCheck(bool userBoot);

    // addressLabel receives the address of the block in hand; null: none shown.
    bool EraseUserArea(bool userBoot);
    bool ProgramUserArea(OperatorDisplay* addressLabel, bool userBoot);
    bool VerifyUserArea(OperatorDisplay* addressLabel, bool userBoot);
    static bool IsNotBlank(const std::uint8_t* bytes, std::size_t count);

    const std::array<std::uint8_t, kReplyBufferBytes>& ReplyBuffer() const { return replyBuffer_; }

    // The blocks of the image that the write sends, those not all 0xFF in
    // the user range; the image's read position stays where it is.
    std::uint32_t BlocksToWrite(bool userBoot) const;

  private:  // boot mode
    std::uint8_t PeekByte(std::int32_t index) const;
    // Drops the rest of a rejected reply as it comes in, within what is left
    // of the running operation's limitMs; always false.
    bool RejectReply(std::uint32_t limitMs);
    bool SendFrameWaitAck(const std::uint8_t* frame, std::size_t size, std::uint8_t ack,
                          const SecretBytes* secrets = nullptr);
    void SetGauge(std::uint64_t done, std::uint64_t total) { SetGauge(done, total, done, total); }
    void SetGauge(std::uint64_t done, std::uint64_t total, std::uint64_t busyDone,
                  std::uint64_t busyTotal);
    std::uint32_t UserRangeBlocks(bool userBoot) const;
    void ReadImageBlock(std::uint32_t block, std::uint8_t* into);
    // Walks the user range block by block, showing each address and the
    // gauge, and hands every block that holds data to send; stops at the
    // first block send fails.
    bool ForEachBlockWithData(OperatorDisplay* addressLabel, bool userBoot,
                              const std::function<bool(std::uint32_t, const std::uint8_t*)>& send);
    bool EraseByAddress(bool userBoot);
    bool EraseByNumber(bool userBoot);
    bool VerifyBlock(std::uint32_t address, const std::uint8_t* block, bool userBoot);

    std::array<std::uint8_t, kReplyBufferBytes> replyBuffer_{};
    bool ackAnswered_ = false;  // the last WaitAck heard a byte, ACK or not
    bool bootAnswered_ = false;
    std::optional<std::uint8_t> bootErrorCode_;
    // Notes what came instead of the awaited reply, before it is dropped.
    void NoteBootAnswer(std::uint8_t replyCode);

  public:
    // ---- search for the R/W ----------------------------------------------
    // The waiting window the searches show; null shows nothing.
    void SetSearchProgress(SearchProgress* progress) { searchProgress_ = progress; }
    bool FindRwOnPorts(const QStringList& lines);
    bool FindRwOnPort(const QString& text, bool parse, bool progress);
    bool FindIfb(const QString& text, bool parse, bool progress);
    bool ProbeRw();
    bool ProbeIfb();
    bool CheckModel(bool log);
    bool EvaluateScan(bool found);
    void ShowLinkMessage();
    // Every port the last search tried would not open, and each was told in
    // its own box: a box that the R/W was not found would only repeat it.
    bool LastSearchMetOnlyClosedPorts() const {
        return searchPortsTried_ > 0 && searchPortsRefused_ == searchPortsTried_;
    }

    // ---- one operation of the operator's ----------------------------------
    // A search or an update opens its port again and again: a port that
    // cannot be opened is told once in one operation, not at every attempt.
    // Operations nest; the outermost one counts.
    class Operation {
      public:
        explicit Operation(TFlashWrRXCont& cont) : cont_(cont) { cont_.BeginOperation(); }
        ~Operation() { cont_.EndOperation(); }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

      private:
        TFlashWrRXCont& cont_;
    };
    void BeginOperation();
    void EndOperation();

  private:
    // What the search's model query brought: a name, supported or not, or
    // only replies that could not be taken.
    enum class ModelAnswer { Supported, OtherModel, Unreadable };
    ModelAnswer AskModelOfFoundRw();
    bool ModelNameSupported() const;

  public:
    // ---- ROM image ----------------------------------------------------------
    // Why LoadRomData returned false, beyond the result itself.
    enum class RomFileError {
        None,                  // loaded, or the records failed (see LoadRomData)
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
    // "CRC: XXXX". The file is read into a blank image that replaces the
    // controller's only when the load succeeds. A faulty record, or a file
    // that puts no data byte into the ROM window, fails the load with the
    // reason in the log (forced) and leaves the image blank and not loaded,
    // like every other failed load. A file that
    // is not a regular file, is larger than kRomFileMaxBytes or cannot be
    // read is no exception here: false, with LastRomFileError Unreadable and
    // LastRomFileErrorText naming the file and the reason, for the caller to
    // show; the image stays as it was.
    bool LoadRomData(const QString& path);
    bool LoadHexFile(const QString& path);
    bool LoadMotFile(const QString& path);
    // The loaders' parsing on lines already in memory; the file loads stream.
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
    // The file the image was loaded from; empty for the embedded firmware
    // (or another raw image) and after a load that left the image blank.
    QString RomImageFile;
    // The data bytes the last load put into the image (all of it for a raw one).
    std::uint64_t RomDataBytes = 0;
    bool fDispDebugInfo = false;  // the debug display, for every writer of the log
    bool fDispTxInfo = true;
    bool fDispRecInfo = true;
    bool LinkReady = false;
    // Set by SetProgMode when the R/W answered its request with a refusal.
    bool ProgModeRefused = false;
    // Set by IdCodeCheck when it failed and the R/W answered an ID code it
    // was sent with something other than its ACK.
    bool IdCodeRefused = false;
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
    // The same with "**" for each byte masked.
    static QString ByteDump(const QString& prefix, const std::uint8_t* bytes, std::size_t count,
                            const std::vector<bool>& masked);

  private:
    // Sends a frame built from the command table, with the header and byte
    // lines when the transmit log is on.
    void SendRwFrame(const QString& header, const std::vector<std::uint8_t>& frame,
                     bool forceByteLine = false);
    // The passes of every reply wait, on the timer the caller started.
    bool PollRxCount(std::uint32_t limitMs, std::int32_t count, bool slowPass);
    // quietPasses keeps every pass at 10 ms, for a reply test that looks at the
    // clock (a line gone quiet).
    bool PollUntil(std::uint32_t limitMs, bool slowPass, const std::function<bool()>& replyIn,
                   bool quietPasses = false);
    bool BringRwFrameToFront(const RwReplyShape& shape);
    std::vector<std::uint8_t> UnreadBytes() const;
    // The forced line about a reply that is whole by its LEN but not taken;
    // secretData masks what follows the echoed sub-command.
    void LogMismatchedReply(const RwReplyShape& shape, bool secretData);
    // SetProgMode's wait: a whole reply frame, or a reply head of six bytes
    // from STX; length is how many bytes from the read position it takes.
    bool WaitProgModeReply(std::size_t& length);
    bool TakeResponseAccepted();
    void TakeBytes(std::uint8_t* into, std::size_t count);
    void DropBytes(std::size_t count);
    bool ReadNineCharacters(std::array<char, 10>& into);
    bool QueryRomVersion(std::uint8_t code, bool log);

    OperatorDisplay* owner_;
    LogMemo* memo_;
    std::unique_ptr<SerialPort> port_;
    MessagePump* pump_;
    MessageBox* messageBox_;
    AccessSettingsSource accessSettings_;
    ReceiveRing ring_;
    // The frames sent with a code since the port opened, masked where the
    // line sends them back.
    SecretEchoes secretEchoes_;
    // The search's shared steps.
    bool SearchOnePort(const QString& text, bool parse, bool progress, const QString& header,
                       bool (TFlashWrRXCont::*probe)(), const QString& foundLine);
    bool ProbeAtSpeeds(std::uint8_t port, const QString& line,
                       const std::vector<std::int32_t>& speeds, bool (TFlashWrRXCont::*probe)(),
                       bool progress);
    void BeginSearch(const QString& header, bool progress);
    bool EndSearch(bool found, bool progress);
    void SearchFound(const QString& foundLine);
    // The box of a port that would not open, once per port in an operation.
    void ShowOpenFailure(const QString& name, const QString& reason);

    bool overflowLogged_ = false;
    // A line error came in since the last pause of a reply wait.
    bool lineErrorMet_ = false;
    SearchProgress* searchProgress_ = nullptr;
    int operationDepth_ = 0;
    // The ports whose open failure the current operation has told.
    QStringList openFailuresShown_;
    // The ports open in the current operation: one of them that no longer
    // opens has lost its line.
    QStringList portsOpenedInOperation_;
    int searchPortsTried_ = 0;
    int searchPortsRefused_ = 0;
};

}  // namespace nv7
