<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja_JP">
<context>
    <name>AccessSettings</name>
    <message>
        <source>%1 がありません</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>%1 は %2 文字の印字可能な ASCII 文字にしてください</source>
        <translation>%1 must be %2 printable ASCII characters</translation>
    </message>
    <message>
        <source>%1 が複数回指定されています</source>
        <translation>%1 is given more than once</translation>
    </message>
    <message>
        <source>%1 を読み込めません: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>%1 を読み込めません: %2 を超える大きさです</source>
        <translation>%1 cannot be read: it is larger than %2</translation>
    </message>
    <message>
        <source>アクセス設定を読み込めません: %1</source>
        <translation>Cannot read the access settings: %1</translation>
    </message>
    <message>
        <source>アクセス設定ファイルがありません。探した場所: %1</source>
        <translation>No access settings file. Looked in: %1</translation>
    </message>
</context>
<context>
    <name>BlockProgress</name>
    <message>
        <source>約%1秒</source>
        <translation>about %1 s</translation>
    </message>
    <message>
        <source>約%1分%2秒</source>
        <translation>about %1 min %2 s</translation>
    </message>
    <message>
        <source>  残り %1</source>
        <translation>  %1 left</translation>
    </message>
    <message>
        <source>%1 %2%  (%3/%4 ブロック)</source>
        <translation>%1 %2%  (%3/%4 blocks)</translation>
    </message>
    <message>
        <source>%1 %2%  (データ %3/%4 ブロック)</source>
        <translation>%1 %2%  (data %3/%4 blocks)</translation>
    </message>
</context>
<context>
    <name>ByteSizeText</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
</context>
<context>
    <name>CommandOptions</name>
    <message>
        <source>nv7update-cli: %1: %2 does not exist: no such serial port</source>
        <translation>nv7update-cli: %1: %2 does not exist: no such serial port</translation>
    </message>
</context>
<context>
    <name>CommandPowerSwitch</name>
    <message>
        <source>NG: 電源再投入コマンドが設定されていません</source>
        <translation>NG: no power-cycle command is set</translation>
    </message>
    <message>
        <source>NG: 電源再投入コマンドが失敗しました（終了コード %1）: %2</source>
        <translation>NG: the power-cycle command failed (exit status %1): %2</translation>
    </message>
    <message>
        <source>NG: 電源再投入コマンドが異常終了しました: %1</source>
        <translation>NG: the power-cycle command crashed: %1</translation>
    </message>
    <message>
        <source>NG: 電源再投入コマンドが%1秒以内に終わらないため、停止しました: %2</source>
        <translation>NG: the power-cycle command did not finish within %1 s and was stopped: %2</translation>
    </message>
    <message>
        <source>NG: 電源再投入コマンドを起動できません（%1）: %2</source>
        <translation>NG: the power-cycle command cannot be started (%1): %2</translation>
    </message>
</context>
<context>
    <name>ConsoleOperator</name>
    <message>
        <source>block %1/%2</source>
        <translation>block %1/%2</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>%1 elapsed</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
</context>
<context>
    <name>ConsoleServices</name>
    <message>
        <source>標準出力</source>
        <translation>standard output</translation>
    </message>
</context>
<context>
    <name>ConsoleUpdateUi</name>
    <message>
        <source>nv7update-cli: interrupted: the update is broken off</source>
        <translation>nv7update-cli: interrupted: the update is broken off</translation>
    </message>
    <message>
        <source>--yes: not waiting for OK; the update goes on at once, whether or not the R/W has been switched off and on</source>
        <translation>--yes: not waiting for OK; the update goes on at once, whether or not the R/W has been switched off and on</translation>
    </message>
</context>
<context>
    <name>DialogButtons</name>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>EmbeddedImage</name>
    <message>
        <source>内蔵ファームウェアイメージ %1 がありません</source>
        <translation>The built-in firmware image %1 is missing</translation>
    </message>
    <message>
        <source>内蔵ファームウェアイメージが %1 バイトです（%2 バイトのはず）</source>
        <translation>The built-in firmware image is %1 bytes (it should be %2 bytes)</translation>
    </message>
</context>
<context>
    <name>EngineerCommands</name>
    <message>
        <source>error code %1 (%2)</source>
        <translation>error code %1 (%2)</translation>
    </message>
    <message>
        <source>no answer: the R/W is not in boot mode (&quot;nv7update-cli maint boot&quot; switches it there), or its boot program runs at another speed than --speed</source>
        <translation>no answer: the R/W is not in boot mode (&quot;nv7update-cli maint boot&quot; switches it there), or its boot program runs at another speed than --speed</translation>
    </message>
    <message>
        <source>the answer is no reply of the boot program: is the R/W in boot mode? (&quot;nv7update-cli maint boot&quot; switches it there)</source>
        <translation>the answer is no reply of the boot program: is the R/W in boot mode? (&quot;nv7update-cli maint boot&quot; switches it there)</translation>
    </message>
</context>
<context>
    <name>HexRecords</name>
    <message>
        <source>%1行目: 16進数でない文字があります</source>
        <translation>Line %1: a character that is not hexadecimal</translation>
    </message>
    <message>
        <source>%1行目: レコードが途中で切れています</source>
        <translation>Line %1: the record is cut short</translation>
    </message>
    <message>
        <source>%1行目: %2バイトを超えるデータレコードは読み込めません</source>
        <translation>Line %1: data records over %2 bytes cannot be loaded</translation>
    </message>
    <message>
        <source>%1行目: レコードの長さが不正です</source>
        <translation>Line %1: the record length is wrong</translation>
    </message>
    <message>
        <source>%1行目: チェックサムが一致しません</source>
        <translation>Line %1: the checksum does not match</translation>
    </message>
    <message>
        <source>%1行目: データが、範囲外です！！</source>
        <translation>Line %1: the data is out of range!!</translation>
    </message>
</context>
<context>
    <name>HiddenMenu</name>
    <message>
        <source>問い合わせコマンド</source>
        <translation>Inquiry commands</translation>
    </message>
    <message>
        <source>プログラム / イレーズホストコマンド</source>
        <translation>Program / erase host commands</translation>
    </message>
    <message>
        <source>ビットレート合わせ込み</source>
        <translation>Bit rate matching</translation>
    </message>
    <message>
        <source>サポートデバイス</source>
        <translation>Supported devices</translation>
    </message>
    <message>
        <source>デバイス選択</source>
        <translation>Device selection</translation>
    </message>
    <message>
        <source>クロックモード問い合わせ</source>
        <translation>Clock mode inquiry</translation>
    </message>
    <message>
        <source>クロックモード選択</source>
        <translation>Clock mode selection</translation>
    </message>
    <message>
        <source>逓倍比問い合わせ</source>
        <translation>Multiplication ratio inquiry</translation>
    </message>
    <message>
        <source>動作周波数問い合わせ</source>
        <translation>Operating frequency inquiry</translation>
    </message>
    <message>
        <source>ブートモード領域情報問い合わせ</source>
        <translation>Boot mode area inquiry</translation>
    </message>
    <message>
        <source>ユーザ領域情報問い合わせ</source>
        <translation>User area inquiry</translation>
    </message>
    <message>
        <source>消去ブロック情報問い合わせ</source>
        <translation>Erase block inquiry</translation>
    </message>
    <message>
        <source>書き込みサイズ問い合わせ</source>
        <translation>Programming size inquiry</translation>
    </message>
    <message>
        <source>データ領域有無問い合わせ</source>
        <translation>Data area presence inquiry</translation>
    </message>
    <message>
        <source>データ領域情報問い合わせ</source>
        <translation>Data area inquiry</translation>
    </message>
    <message>
        <source>新ビットレート選択</source>
        <translation>New bit rate selection</translation>
    </message>
    <message>
        <source>書き込み消去ステータス遷移</source>
        <translation>Go to program/erase state</translation>
    </message>
    <message>
        <source>ブートプログラムステータス問い合わせ</source>
        <translation>Boot program status inquiry</translation>
    </message>
    <message>
        <source>ID コードチェック</source>
        <translation>ID code check</translation>
    </message>
    <message>
        <source>ユーザブート領域書き込み選択</source>
        <translation>Select user boot area for programming</translation>
    </message>
    <message>
        <source>ユーザ領域書き込み選択</source>
        <translation>Select user area for programming</translation>
    </message>
    <message>
        <source>256バイト書き込み</source>
        <translation>256-byte programming</translation>
    </message>
    <message>
        <source>消去選択</source>
        <translation>Select erasure</translation>
    </message>
    <message>
        <source>ブロック消去</source>
        <translation>Block erase</translation>
    </message>
    <message>
        <source>メモリリード</source>
        <translation>Memory read</translation>
    </message>
    <message>
        <source>ユーザブート領域サムチェック</source>
        <translation>User boot area checksum</translation>
    </message>
    <message>
        <source>ユーザ領域サムチェック</source>
        <translation>User area checksum</translation>
    </message>
    <message>
        <source>データ領域チェックサム</source>
        <translation>Data area checksum</translation>
    </message>
    <message>
        <source>ユーザブート領域ブランクチェック</source>
        <translation>User boot area blank check</translation>
    </message>
    <message>
        <source>ユーザ領域ブランクチェック</source>
        <translation>User area blank check</translation>
    </message>
    <message>
        <source>リードロックビットステータス</source>
        <translation>Read lock bit status</translation>
    </message>
    <message>
        <source>ロックビットプログラム</source>
        <translation>Program lock bit</translation>
    </message>
    <message>
        <source>ロックビット有効</source>
        <translation>Enable lock bits</translation>
    </message>
    <message>
        <source>ロックビット無効</source>
        <translation>Disable lock bits</translation>
    </message>
    <message>
        <source>ステータスリード</source>
        <translation>Read status</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>Version information</translation>
    </message>
    <message>
        <source>全イレーズ</source>
        <translation>Erase all</translation>
    </message>
    <message>
        <source>ステータスクリア</source>
        <translation>Clear status</translation>
    </message>
    <message>
        <source>ＩＤチェック</source>
        <translation>ID check</translation>
    </message>
    <message>
        <source>プログラムモードへ移行</source>
        <translation>Go to program mode</translation>
    </message>
    <message>
        <source>リスタート</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>CRC計算</source>
        <translation>CRC calculation</translation>
    </message>
    <message>
        <source>コマンドチェック</source>
        <translation>Command check</translation>
    </message>
    <message>
        <source>Romバージョン取得</source>
        <translation>Get ROM version</translation>
    </message>
    <message>
        <source>Bootモードへ</source>
        <translation>To boot mode</translation>
    </message>
    <message>
        <source>初期化</source>
        <translation>Initialise</translation>
    </message>
    <message>
        <source>工場出荷時設定取得</source>
        <translation>Get factory settings</translation>
    </message>
    <message>
        <source>工場出荷時設定</source>
        <translation>Restore factory settings</translation>
    </message>
    <message>
        <source>パワー値の取得</source>
        <translation>Get power value</translation>
    </message>
</context>
<context>
    <name>LogFile</name>
    <message>
        <source>(未選択)</source>
        <translation>(none chosen)</translation>
    </message>
    <message>
        <source>NV7 ファームウェア更新ツール Ver %1
</source>
        <translation>NV7 Firmware Update Tool Ver %1
</translation>
    </message>
    <message>
        <source>ポート : %1
</source>
        <translation>Port : %1
</translation>
    </message>
    <message>
        <source>保存日時 : %1
</source>
        <translation>Saved : %1
</translation>
    </message>
    <message>
        <source>所要時間 : %1
</source>
        <translation>Duration : %1
</translation>
    </message>
    <message>
        <source>ログファイル </source>
        <translation>Log file </translation>
    </message>
</context>
<context>
    <name>LostOutput</name>
    <message>
        <source>%1 に書き込めません (%2)。以降は書き込みません。</source>
        <translation>cannot write to %1 (%2); nothing more is written there.</translation>
    </message>
</context>
<context>
    <name>PortAccess</name>
    <message>
        <source>sudo systemctl stop ModemManager で止めるか、udev ルール ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot; でこのデバイスを対象外にしてください。</source>
        <translation>Stop it with sudo systemctl stop ModemManager, or exclude this device with the udev rule ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot;.</translation>
    </message>
    <message>
        <source>このプログラム自身が使用中です。</source>
        <translation>is in use by this program itself.</translation>
    </message>
    <message>
        <source>ModemManager (PID %1) が使用中です。</source>
        <translation>is in use by ModemManager (PID %1). </translation>
    </message>
    <message>
        <source>%1 (PID %2) が使用中です。%1 を終了してください。</source>
        <translation>is in use by %1 (PID %2). Quit %1.</translation>
    </message>
    <message>
        <source>%1 のロックファイル %2 を作成できません。%3 に書き込めるか確認してください。</source>
        <translation>Cannot create the lock file %2 for %1. Check that %3 can be written to.</translation>
    </message>
    <message>
        <source>%1 は他のプログラムが使用中です (ロックファイル %2)。</source>
        <translation>%1 is in use by another program (lock file %2).</translation>
    </message>
    <message>
        <source>%1 のロックファイル %2 が残っています (PID %3 のプロセスはもうありません)。削除してください: sudo rm %2</source>
        <translation>The lock file %2 of %1 was left behind (process PID %3 no longer exists). Delete it: sudo rm %2</translation>
    </message>
    <message>
        <source>%1 は</source>
        <translation>%1 </translation>
    </message>
    <message>
        <source>%1 は他のプログラムが使用中です。多くの場合 ModemManager です: </source>
        <translation>%1 is in use by another program, most often ModemManager: </translation>
    </message>
    <message>
        <source>%1 グループに参加してください: sudo usermod -aG %1 $USER の後、ログインし直してください。</source>
        <translation>Join the group %1: run sudo usermod -aG %1 $USER, then log in again.</translation>
    </message>
    <message>
        <source>%1 を開く権限がありません。</source>
        <translation>No permission to open %1. </translation>
    </message>
    <message>
        <source>ユーザー %1 は %2 グループに登録済みですが、このログインにはまだ反映されていません。ログアウトしてログインし直してください。</source>
        <translation>User %1 is in the group %2, but this login session does not have it yet. Log out and log in again.</translation>
    </message>
    <message>
        <source>所有者 %1、グループ %2、モード %3 では読み書きできません。管理者にデバイスの権限を確かめてもらってください。</source>
        <translation>With owner %1, group %2 and mode %3 it cannot be read and written. Ask an administrator to check the device&apos;s permissions.</translation>
    </message>
    <message>
        <source>%1 が見つかりません。アダプタが外されたか、名前が変わりました。接続を確かめてください。</source>
        <translation>%1 is not there. The adapter was unplugged or its name changed. Check the connection.</translation>
    </message>
    <message>
        <source>%1 が応答しません (入出力エラー)。アダプタを挿し直してください。</source>
        <translation>%1 does not respond (input/output error). Plug the adapter in again.</translation>
    </message>
    <message>
        <source>%1 を開けません (エラー %2: %3)。</source>
        <translation>Cannot open %1 (error %2: %3).</translation>
    </message>
    <message>
        <source>%1 のロックファイルを置けるフォルダーがありません。%2 のどれかに書き込めるようにしてください。</source>
        <translation>There is no folder for the lock file of %1. Make one of %2 writable.</translation>
    </message>
    <message>
        <source>%1 はシリアルポートではありません。</source>
        <translation>%1 is not a serial port.</translation>
    </message>
    <message>
        <source>%1 を開けませんでした (%2)。もう一度試してください。</source>
        <translation>Could not open %1 (%2). Please try again.</translation>
    </message>
</context>
<context>
    <name>PortNames</name>
    <message>
        <source>COM&lt;n&gt;=&lt;パス&gt; の形ではありません</source>
        <translation>not of the form COM&lt;n&gt;=&lt;path&gt;</translation>
    </message>
    <message>
        <source>&quot;%1&quot; はポート名ではありません。COM1～COM%2 を大文字で、先頭に 0 を付けずに書いてください</source>
        <translation>&quot;%1&quot; is not a port name. Write COM1 to COM%2 in capitals, without leading zeros</translation>
    </message>
    <message>
        <source>パスが空です</source>
        <translation>the path is empty</translation>
    </message>
    <message>
        <source>%1 が二度指定されています</source>
        <translation>%1 is given twice</translation>
    </message>
    <message>
        <source>項目 &quot;%1&quot;: %2</source>
        <translation>entry &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>ポートが一つも書かれていません</source>
        <translation>no port is given</translation>
    </message>
    <message>
        <source>NV7UPDATE_PORTS の書き方が正しくないため、シリアルポートを使いません: </source>
        <translation>NV7UPDATE_PORTS is not written correctly, so no serial port is used: </translation>
    </message>
</context>
<context>
    <name>QtMessageBox</name>
    <message>
        <source>はい(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
</context>
<context>
    <name>QtSerialPort</name>
    <message>
        <source>%1 はポート名ではありません (COM1～COM%2)。</source>
        <translation>%1 is not a port name (COM1 to COM%2).</translation>
    </message>
    <message>
        <source>%1 に当たるシリアルデバイスがありません。アダプタの接続か NV7UPDATE_PORTS を確かめてください。</source>
        <translation>No serial device for %1. Check the adapter&apos;s connection or NV7UPDATE_PORTS.</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>%1 を読み込めません: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>フォルダ（ディレクトリ）です</source>
        <translation>it is a folder (directory)</translation>
    </message>
    <message>
        <source>パイプ（FIFO）で、通常のファイルではありません</source>
        <translation>it is a pipe (FIFO), not a regular file</translation>
    </message>
    <message>
        <source>デバイスで、通常のファイルではありません</source>
        <translation>it is a device, not a regular file</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>%1 を開けません: %2</source>
        <translation>%1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>%1 を超える大きさです</source>
        <translation>it is larger than %1</translation>
    </message>
    <message>
        <source>%1 を書き込めません: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>%1 ミリ秒待っても書き込みが進みません</source>
        <translation>the write made no progress in %1 ms</translation>
    </message>
    <message>
        <source>読み手のいないパイプ（FIFO）です</source>
        <translation>it is a pipe (FIFO) with no reader</translation>
    </message>
    <message>
        <source>%1 の最後の行が途中で切れていました。記録は新しい行から書き込みました</source>
        <translation>the last line of %1 was cut off; the record was written on a line of its own</translation>
    </message>
    <message>
        <source>%1（書きかけの行は取り除き、ファイルは最後の完全な行で終わります）</source>
        <translation>%1 (the part written was taken back: the file ends with its last whole line)</translation>
    </message>
    <message>
        <source>%1（途中で切れた行が残っています。次の記録は新しい行から始めます）</source>
        <translation>%1 (a cut line remains: the next record starts on a line of its own)</translation>
    </message>
</context>
<context>
    <name>RepeatMode</name>
    <message>
        <source>OK %1 / NG %2</source>
        <translation>OK %1 / NG %2</translation>
    </message>
    <message>
        <source>次のR/Wを接続してください</source>
        <translation>Connect the next R/W</translation>
    </message>
</context>
<context>
    <name>RepeatStation</name>
    <message>
        <source>nv7update-cli: interrupted: the repeat mode ends once the running unit has finished</source>
        <translation>nv7update-cli: interrupted: the repeat mode ends once the running unit has finished</translation>
    </message>
    <message>
        <source>units: %1, %2</source>
        <translation>units: %1, %2</translation>
    </message>
</context>
<context>
    <name>RomFile</name>
    <message>
        <source>%1 を読み込めません: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>%1 を読み込めません: %2 を超える大きさです</source>
        <translation>%1 cannot be read: it is larger than %2</translation>
    </message>
</context>
<context>
    <name>RomImage</name>
    <message>
        <source>データが、範囲外です！！</source>
        <translation>The data is out of range!!</translation>
    </message>
    <message>
        <source>ROM領域に書き込むデータがありません</source>
        <translation>No data to write in the ROM area</translation>
    </message>
</context>
<context>
    <name>RunUpdate</name>
    <message>
        <source>記録ファイルに書き込めませんでした。
%1</source>
        <translation>The record file could not be written.
%1</translation>
    </message>
    <message>
        <source>やり直し（ソフトの再起動は要りません）: R/Wの電源を入れ直し、［%1］→［%2］の画面で［%3］を押して「%4」にチェックを入れ、ポートを開いてから、もう一度アップデートしてください。</source>
        <translation>To try again (no restart needed): switch the R/W off and on, choose %1 → %2, press [%3] in its window, tick &quot;%4&quot;, open the port, then update again.</translation>
    </message>
    <message>
        <source>やり直し（ソフトの再起動は要りません）: R/Wの電源を入れ直し、［%1］→［%2］でR/Wが見つかったら、もう一度アップデートしてください。見つからないときは、その画面の［%3］で「%4」にチェックを入れてください。</source>
        <translation>To try again (no restart needed): switch the R/W off and on, choose %1 → %2, and once the R/W is found, update again. If it is not found, press [%3] in that window and tick &quot;%4&quot;.</translation>
    </message>
    <message>
        <source>やり直し（ソフトの再起動は要りません）: R/Wの接続と設定を確かめて電源を入れ直し、［%1］→［%2］でR/Wが見つかったら、もう一度アップデートしてください。</source>
        <translation>To try again (no restart needed): check the R/W&apos;s connection and settings, switch it off and on, choose %1 → %2, and once the R/W is found, update again.</translation>
    </message>
</context>
<context>
    <name>TFlashWrRXCont</name>
    <message>
        <source>対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。</source>
        <translation>This R/W module is not supported. Use the tool made for your R/W.</translation>
    </message>
    <message>
        <source>R/Wの応答を読み取れませんでした。R/Wの接続、設定を確認してください。</source>
        <translation>The R/W&apos;s replies could not be read. Check the R/W&apos;s connection and settings.</translation>
    </message>
    <message>
        <source>R/Wモジュールが見つかりませんでした。</source>
        <translation>No R/W module was found.</translation>
    </message>
    <message>
        <source>%1がオープン出来ません!!

</source>
        <translation>Cannot open %1!!

</translation>
    </message>
    <message>
        <source>  ポートを及びパラメータ設定を再確認してください。</source>
        <translation>  Check the port and its parameter settings again.</translation>
    </message>
    <message>
        <source>%1の回線が途中で切れました。ケーブルの接続とR/Wの電源を確認してください。</source>
        <translation>The line on %1 was lost during the operation. Check the cable and the R/W&apos;s power.</translation>
    </message>
</context>
<context>
    <name>UnitRecord</name>
    <message>
        <source>開始時刻</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>所要時間(秒)</source>
        <translation>Duration (s)</translation>
    </message>
    <message>
        <source>ステーション</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>デバイスパス</source>
        <translation>Device path</translation>
    </message>
    <message>
        <source>モード</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>ブートモード速度(bps)</source>
        <translation>Boot-mode bit rate (bps)</translation>
    </message>
    <message>
        <source>機種名</source>
        <translation>Model name</translation>
    </message>
    <message>
        <source>更新前ROMバージョン</source>
        <translation>ROM version before</translation>
    </message>
    <message>
        <source>更新後ROMバージョン</source>
        <translation>ROM version after</translation>
    </message>
    <message>
        <source>イメージ</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>イメージCRC</source>
        <translation>Image CRC</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>失敗分類</source>
        <translation>Failure class</translation>
    </message>
    <message>
        <source>失敗ステップ</source>
        <translation>Failed step</translation>
    </message>
    <message>
        <source>ツールバージョン</source>
        <translation>Tool version</translation>
    </message>
</context>
<context>
    <name>UpdateCommand</name>
    <message>
        <source>nv7update-cli: 記録を書き込めません: %1</source>
        <translation>nv7update-cli: cannot write the record: %1</translation>
    </message>
</context>
<context>
    <name>UpdateSequence</name>
    <message>
        <source>書込設定中...</source>
        <translation>Preparing to write...</translation>
    </message>
    <message>
        <source>ID照合中...</source>
        <translation>Checking ID...</translation>
    </message>
    <message>
        <source>イレース中...</source>
        <translation>Erasing...</translation>
    </message>
    <message>
        <source>ライト中...</source>
        <translation>Writing...</translation>
    </message>
    <message>
        <source>ベリファイ中...</source>
        <translation>Verifying...</translation>
    </message>
    <message>
        <source>ソフトを終了し、R/Wの電源を入れ直してください。</source>
        <translation>Quit the tool and switch the R/W off and on again.</translation>
    </message>
    <message>
        <source>再度ソフトを起動し、［再書込み行う］にチェックを入れてもう一度書き込みを行ってください。</source>
        <translation>Start the tool again, tick [Re-write] and write once more.</translation>
    </message>
    <message>
        <source>再度ソフトを起動し、もう一度書き込みを行ってください。</source>
        <translation>Start the tool again and write once more.</translation>
    </message>
    <message>
        <source>R/Wの接続、設定を確認してください。</source>
        <translation>Check the R/W&apos;s connection and settings.</translation>
    </message>
    <message>
        <source>アクセス設定ファイル（%1）のコードが正しいか確認してください。</source>
        <translation>Check that the codes in the access settings file (%1) are correct.</translation>
    </message>
    <message>
        <source>書き込み中は、電源を切らないでください</source>
        <translation>Do not switch the power off while writing</translation>
    </message>
    <message>
        <source>書き込み開始...</source>
        <translation>Starting to write...</translation>
    </message>
    <message>
        <source>ボーレート変更中...</source>
        <translation>Changing the baud rate...</translation>
    </message>
    <message>
        <source>IFB再書込設定中...</source>
        <translation>Setting up the IFB for re-writing...</translation>
    </message>
    <message>
        <source>再書込設定</source>
        <translation>Re-write setup</translation>
    </message>
    <message>
        <source>しばらくお待ちください。</source>
        <translation>Please wait.</translation>
    </message>
    <message>
        <source>IFB設定復元中...</source>
        <translation>Restoring the IFB settings...</translation>
    </message>
    <message>
        <source>設定復元</source>
        <translation>Restoring settings</translation>
    </message>
    <message>
        <source>ボーレート復元中...</source>
        <translation>Restoring the baud rate...</translation>
    </message>
    <message>
        <source>アップデートが正常に終了しました</source>
        <translation>The update finished successfully</translation>
    </message>
    <message>
        <source>アップデートに失敗しました</source>
        <translation>The update failed</translation>
    </message>
    <message>
        <source>ID照合</source>
        <translation>ID check</translation>
    </message>
    <message>
        <source>イレース</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>ライト</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>ベリファイ</source>
        <translation>Verify</translation>
    </message>
</context>
<context>
    <name>WireCapture</name>
    <message>
        <source>%1: is a directory</source>
        <translation>%1: is a directory</translation>
    </message>
    <message>
        <source>読み手が最後の %1 を読みませんでした</source>
        <translation>its reader did not read the last %1</translation>
    </message>
    <message>
        <source>キャプチャ %1</source>
        <translation>capture %1</translation>
    </message>
    <message>
        <source>キャプチャ</source>
        <translation>capture</translation>
    </message>
    <message>
        <source>上限の %1 に達しました</source>
        <translation>it reached its limit of %1</translation>
    </message>
    <message>
        <source>読み手が読まず、%1 遅れました</source>
        <translation>its reader stopped reading and fell %1 behind</translation>
    </message>
    <message>
        <source>%1 のデバイスです。R/Wの回線に流れます</source>
        <translation>it is the device of %1: it would go down the R/W&apos;s line</translation>
    </message>
</context>
<context>
    <name>nv7::PortCheckDialog</name>
    <message>
        <source>可</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>不可</source>
        <translation>no</translation>
    </message>
    <message>
        <source>ポートの確認</source>
        <translation>Port check</translation>
    </message>
    <message>
        <source>ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>デバイス</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>説明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>シリアル番号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>アクセス</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>理由と対処</source>
        <translation>Reason and remedy</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>シリアルデバイスがありません</source>
        <translation>No serial devices</translation>
    </message>
</context>
<context>
    <name>nv7::StationImage</name>
    <message>
        <source>内蔵ファームウェア</source>
        <translation>Embedded firmware</translation>
    </message>
    <message>
        <source>%1 を読めません: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 にファームウェアがありません</source>
        <translation>%1 holds no firmware</translation>
    </message>
</context>
<context>
    <name>nv7::StationTile</name>
    <message>
        <source>クリックするとこのポートのログを表示します</source>
        <translation>Click to show this port&apos;s log</translation>
    </message>
    <message>
        <source>電源再投入完了</source>
        <translation>Power cycled</translation>
    </message>
    <message>
        <source>ログ</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>%1/%2 ブロック</source>
        <translation>%1/%2 blocks</translation>
    </message>
    <message>
        <source>OK %1 / NG %2</source>
        <translation>OK %1 / NG %2</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>前回: %1</source>
        <translation>Last unit: %1</translation>
    </message>
</context>
<context>
    <name>nv7::StationWorker</name>
    <message>
        <source>起動中...</source>
        <translation>Starting...</translation>
    </message>
    <message>
        <source>[不明な出力] %1</source>
        <translation>[unknown output] %1</translation>
    </message>
    <message>
        <source>R/Wを検索中...</source>
        <translation>Searching for the R/W...</translation>
    </message>
    <message>
        <source>ワーカーが %1 秒応答しませんでした</source>
        <translation>The worker did not answer for %1 s</translation>
    </message>
    <message>
        <source>ワーカーを起動できません: %1</source>
        <translation>Cannot start the worker: %1</translation>
    </message>
    <message>
        <source>ワーカーが異常終了しました</source>
        <translation>The worker crashed</translation>
    </message>
    <message>
        <source>ワーカーが終了しました（終了コード %1）</source>
        <translation>The worker ended (exit status %1)</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>記録を書き込めません: %1</source>
        <translation>Cannot write the record: %1</translation>
    </message>
</context>
<context>
    <name>nv7::TAboutBox</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Version Information</translation>
    </message>
    <message>
        <source>NV7ファームウェアアップデートツール</source>
        <translation>NV7 Firmware Update Tool</translation>
    </message>
    <message>
        <source>NV7X-K505 ファームウェア更新用</source>
        <translation>For updating the NV7X-K505 firmware</translation>
    </message>
    <message>
        <source>内蔵ファームウェア  CRC: %1</source>
        <translation>Embedded firmware  CRC: %1</translation>
    </message>
    <message>
        <source>内蔵ファームウェア %1  CRC: %2</source>
        <translation>Embedded firmware %1  CRC: %2</translation>
    </message>
</context>
<context>
    <name>nv7::TConfErrDlg</name>
    <message>
        <source>書き込みに失敗した場合</source>
        <translation>If writing failed</translation>
    </message>
    <message>
        <source>&#x3000;・上のチェックボックスにチェックをいれる</source>
        <translation>  - tick the check box above</translation>
    </message>
    <message>
        <source>&#x3000;・R/Wの電源を入れ直す</source>
        <translation>  - switch the R/W off and on again</translation>
    </message>
    <message>
        <source>&#x3000;・再度書き込みを行う</source>
        <translation>  - write again</translation>
    </message>
    <message>
        <source>ベリファイに失敗した場合</source>
        <translation>If verifying failed</translation>
    </message>
    <message>
        <source>&#x3000;・上のチェックボックスにチェックをいれない</source>
        <translation>  - leave the check box above unticked</translation>
    </message>
    <message>
        <source>書き込みエラー時の設定</source>
        <translation>Settings for Write Errors</translation>
    </message>
    <message>
        <source>再書き込みを行う</source>
        <translation>Re-write</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Set</translation>
    </message>
</context>
<context>
    <name>nv7::TConfigDlg</name>
    <message>
        <source>環境設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>マイコン設定</source>
        <translation>Microcontroller</translation>
    </message>
    <message>
        <source>プログラム設定</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>マイコン</source>
        <translation>Microcontroller</translation>
    </message>
    <message>
        <source>ROMサイズ</source>
        <translation>ROM size</translation>
    </message>
    <message>
        <source>入力周波数</source>
        <translation>Input frequency</translation>
    </message>
    <message>
        <source>逓倍比１</source>
        <translation>Multiplication ratio 1</translation>
    </message>
    <message>
        <source>逓倍比２</source>
        <translation>Multiplication ratio 2</translation>
    </message>
    <message>
        <source>通信スピード</source>
        <translation>Communication speed</translation>
    </message>
    <message>
        <source>リセット後の待ち時間</source>
        <translation>Wait after reset</translation>
    </message>
    <message>
        <source>R/Wスピード</source>
        <translation>R/W speed</translation>
    </message>
    <message>
        <source>デバッグ表示</source>
        <translation>Debug display</translation>
    </message>
    <message>
        <source>デバッグ用表示</source>
        <translation>Show debug information</translation>
    </message>
    <message>
        <source>送信ログの表示</source>
        <translation>Show sent data in the log</translation>
    </message>
    <message>
        <source>受信ログの表示</source>
        <translation>Show received data in the log</translation>
    </message>
    <message>
        <source>User&#x3000;Bootモード時</source>
        <translation>In user boot mode</translation>
    </message>
    <message>
        <source>初期化</source>
        <translation>Initialise</translation>
    </message>
    <message>
        <source>初期化（ScanMode&#x3000;J717QS）</source>
        <translation>Initialise (ScanMode J717QS)</translation>
    </message>
</context>
<context>
    <name>nv7::TConfirm1Dlg</name>
    <message>
        <source>マイコンへの書き込み</source>
        <translation>Writing to the Microcontroller</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>nv7::TGuage1Dlg</name>
    <message>
        <source>変換実行中</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>しばらくお待ちください</source>
        <translation>Please wait</translation>
    </message>
</context>
<context>
    <name>nv7::TOpenCom1Dlg</name>
    <message>
        <source>ダイアログ</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>COMポート</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>ポートの確認...</source>
        <translation>Check ports...</translation>
    </message>
    <message>
        <source>再書込み設定...</source>
        <translation>Re-write settings...</translation>
    </message>
    <message>
        <source>書込スピード</source>
        <translation>Write speed</translation>
    </message>
    <message>
        <source>シリアルポートが見つかりません。
R/Wを接続してから［再確認］を押してください。</source>
        <translation>No serial port was found.
Connect the R/W, then press [Check again].</translation>
    </message>
    <message>
        <source>再確認</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>シリアルポートのオープン［再書込みモード］</source>
        <translation>Open Serial Port [Re-write Mode]</translation>
    </message>
    <message>
        <source>シリアルポートのオープン</source>
        <translation>Open Serial Port</translation>
    </message>
</context>
<context>
    <name>nv7::TPopformDlg</name>
    <message>
        <source>電源再投入</source>
        <translation>Power Cycle</translation>
    </message>
    <message>
        <source>R/Wの電源を入れ直してください。</source>
        <translation>Switch the R/W off and on again.</translation>
    </message>
    <message>
        <source>電源再投入後OKを押してください。</source>
        <translation>After switching it on again, press OK.</translation>
    </message>
</context>
<context>
    <name>nv7::TPortSetDlg</name>
    <message>
        <source>COMポートの設定</source>
        <translation>COM Port Settings</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>ポートの確認...</source>
        <translation>Check ports...</translation>
    </message>
</context>
<context>
    <name>nv7::TRXProgAppForm</name>
    <message>
        <source>ファームアップデート</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>NV7 ファームウェアアップデート</source>
        <translation>NV7 Firmware Update</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ファーム(&amp;E)</source>
        <translation>Firmwar&amp;e</translation>
    </message>
    <message>
        <source>アップデート</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>コマンド</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>環境設定...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>COMポートの設定...</source>
        <translation>COM port settings...</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>書込</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>ログを保存...</source>
        <translation>Save log...</translation>
    </message>
    <message>
        <source>ログをコピー</source>
        <translation>Copy log</translation>
    </message>
    <message>
        <source>%1中</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>ログを保存</source>
        <translation>Save Log</translation>
    </message>
    <message>
        <source>ログファイル (*.log);;すべてのファイル (*)</source>
        <translation>Log files (*.log);;All files (*)</translation>
    </message>
    <message>
        <source>R/Wの再検索(&amp;S)...</source>
        <translation>&amp;Search for the R/W again...</translation>
    </message>
    <message>
        <source>ステーション設定...</source>
        <translation>Station settings...</translation>
    </message>
    <message>
        <source>連続アップデート</source>
        <translation>Repeat update</translation>
    </message>
    <message>
        <source>結果のあと、R/Wを付け替えると次のR/Wをアップデートします</source>
        <translation>After each result, swap the R/W and the next one is updated</translation>
    </message>
    <message>
        <source>%1秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1分%2秒</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 は読み込めません。読み込めるのは Intel HEX (.HEX) と Motorola S-record (.MOT) のファイルです。</source>
        <translation>%1 cannot be loaded. Only Intel HEX (.HEX) and Motorola S-record (.MOT) files are taken.</translation>
    </message>
    <message>
        <source>ファイル: %1  データ: %2 バイト  CRC: %3</source>
        <translation>File: %1  data: %2 bytes  CRC: %3</translation>
    </message>
    <message>
        <source>書込データ: %1  CRC: %2</source>
        <translation>Image to write: %1  CRC: %2</translation>
    </message>
    <message>
        <source>書込データ: 内蔵ファームウェア  CRC: %1</source>
        <translation>Image to write: embedded firmware  CRC: %1</translation>
    </message>
    <message>
        <source>書込データ: 内蔵ファームウェア %1  CRC: %2</source>
        <translation>Image to write: embedded firmware %1  CRC: %2</translation>
    </message>
    <message>
        <source>内蔵ファームウェアに戻す(&amp;E)</source>
        <translation>Back to the &amp;embedded firmware</translation>
    </message>
    <message>
        <source>ドロップしたファイルの代わりに、内蔵ファームウェアを書き込むようにします</source>
        <translation>The next update writes the embedded firmware instead of the dropped file</translation>
    </message>
    <message>
        <source>書込データ: なし（ファイルをドロップするか、内蔵ファームウェアに戻してください）</source>
        <translation>Image to write: none (drop a file, or go back to the embedded firmware)</translation>
    </message>
    <message>
        <source>内蔵ファームウェア</source>
        <translation>embedded firmware</translation>
    </message>
    <message>
        <source>書込データ: %1 (%2)  CRC: %3</source>
        <translation>Image to write: %1 (%2)  CRC: %3</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>再書込み（インターフェースボード経由）</source>
        <translation>re-write (through the interface board)</translation>
    </message>
    <message>
        <source>再書込み</source>
        <translation>re-write</translation>
    </message>
    <message>
        <source>モード: %1</source>
        <translation>Mode: %1</translation>
    </message>
    <message>
        <source>連続アップデートを終了しました。%1</source>
        <translation>The repeat mode has ended. %1</translation>
    </message>
    <message>
        <source>R/Wの接続を確認してください。</source>
        <translation>Check the R/W&apos;s connection.</translation>
    </message>
    <message>
        <source>ステーション画面(&amp;T)...</source>
        <translation>S&amp;tation window...</translation>
    </message>
    <message>
        <source>複数のR/Wを同時にアップデートする画面を開きます</source>
        <translation>Opens the window that updates several R/Ws at once</translation>
    </message>
</context>
<context>
    <name>nv7::TStationDlg</name>
    <message>
        <source>ステーション設定</source>
        <translation>Station settings</translation>
    </message>
    <message>
        <source>空欄のときは電源の入れ直しを画面で依頼します</source>
        <translation>When empty, the window asks the operator to switch the R/W off and on</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>電源再投入コマンド:</source>
        <translation>Power-cycle command:</translation>
    </message>
    <message>
        <source>制限時間:</source>
        <translation>Time limit:</translation>
    </message>
    <message>
        <source>ポート名は環境変数 NV7_PORT、デバイスパスは NV7_PORT_PATH で渡されます。</source>
        <translation>The port name is passed in the environment variable NV7_PORT, the device path in NV7_PORT_PATH.</translation>
    </message>
    <message>
        <source>記録ファイル:</source>
        <translation>Record file:</translation>
    </message>
    <message>
        <source>取り外しとみなす無応答時間:</source>
        <translation>Silence before a unit counts as removed:</translation>
    </message>
</context>
<context>
    <name>nv7::TStationForm</name>
    <message>
        <source>NV7Update ステーション</source>
        <translation>NV7Update station</translation>
    </message>
    <message>
        <source>イメージ選択...</source>
        <translation>Choose image...</translation>
    </message>
    <message>
        <source>内蔵ファームウェア</source>
        <translation>Embedded firmware</translation>
    </message>
    <message>
        <source>全て開始 (F9)</source>
        <translation>Start all (F9)</translation>
    </message>
    <message>
        <source>全て停止 (Esc)</source>
        <translation>Stop all (Esc)</translation>
    </message>
    <message>
        <source>ポート選択...</source>
        <translation>Choose ports...</translation>
    </message>
    <message>
        <source>ステーション設定...</source>
        <translation>Station settings...</translation>
    </message>
    <message>
        <source>停止中（開始: F9）</source>
        <translation>Stopped (start: F9)</translation>
    </message>
    <message>
        <source>「ポート選択...」でポートを選んでください</source>
        <translation>Choose the ports with &quot;Choose ports...&quot;</translation>
    </message>
    <message>
        <source>このポートの電源再投入コマンド...</source>
        <translation>Power-cycle command of this port...</translation>
    </message>
    <message>
        <source>残り %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>書込まれたイメージ (CRC %1) が選択中のイメージ (CRC %2) と違います</source>
        <translation>The image written (CRC %1) is not the image chosen (CRC %2)</translation>
    </message>
    <message>
        <source>失敗ステップ: %1</source>
        <translation>Failed step: %1</translation>
    </message>
    <message>
        <source>合計  OK %1 / NG %2</source>
        <translation>Total  OK %1 / NG %2</translation>
    </message>
    <message>
        <source>イメージ: %1</source>
        <translation>Image: %1</translation>
    </message>
    <message>
        <source>実行中のポートがあるため、イメージは変更できません</source>
        <translation>A port is running: the image cannot change now</translation>
    </message>
    <message>
        <source>%1 を作成できません</source>
        <translation>Cannot create %1</translation>
    </message>
    <message>
        <source>実行中のポートがあります。全て停止してから変更してください。</source>
        <translation>A port is running. Stop all before changing this.</translation>
    </message>
    <message>
        <source>全てのポートのイメージを変更しますか？

旧: %1
新: %2</source>
        <translation>Change the image of every port?

Old: %1
New: %2</translation>
    </message>
    <message>
        <source>イメージ選択</source>
        <translation>Choose image</translation>
    </message>
    <message>
        <source>ファームウェア (*.hex *.HEX *.mot *.MOT)</source>
        <translation>Firmware (*.hex *.HEX *.mot *.MOT)</translation>
    </message>
    <message>
        <source>%1 の電源再投入コマンド（空: ステーション設定のコマンド）</source>
        <translation>Power-cycle command of %1 (empty: the station settings&apos; command)</translation>
    </message>
    <message>
        <source>実行中のユニットが終わり次第、終了します</source>
        <translation>The window closes once the running units have finished</translation>
    </message>
</context>
<context>
    <name>nv7::TStationPortsDlg</name>
    <message>
        <source>ステーションのポート</source>
        <translation>Station ports</translation>
    </message>
    <message>
        <source>R/Wをつなぐポートを選んでください（%1つまで）</source>
        <translation>Choose the ports the R/Ws are connected to (up to %1)</translation>
    </message>
    <message>
        <source>ポートの確認...</source>
        <translation>Check ports...</translation>
    </message>
    <message>
        <source>選べるポートは%1つまでです。ほかのポートのチェックを外してから選んでください。</source>
        <translation>Up to %1 ports can be chosen. Clear another port&apos;s check first.</translation>
    </message>
    <message>
        <source>%1 は開けません: %2</source>
        <translation>%1 does not open: %2</translation>
    </message>
    <message>
        <source>見つからないポート: %1</source>
        <translation>Ports not found: %1</translation>
    </message>
</context>
<context>
    <name>nv7::TTileLogDlg</name>
    <message>
        <source>ログ</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>ログを保存...</source>
        <translation>Save log...</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ログ - %1</source>
        <translation>Log - %1</translation>
    </message>
    <message>
        <source>保存しました: %1</source>
        <translation>Saved: %1</translation>
    </message>
</context>
</TS>
