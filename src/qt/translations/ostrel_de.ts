<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>Menu</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New Archive...&#9;Ctrl+N</source>
        <translation>&amp;Neues Archiv...&#9;Strg+N</translation>
    </message>
    <message>
        <source>&amp;Open Archive...&#9;Ctrl+O</source>
        <translation>Archiv ö&amp;ffnen...&#9;Strg+O</translation>
    </message>
    <message>
        <source>&amp;Close Archive</source>
        <translation>Archiv &amp;schließen</translation>
    </message>
    <message>
        <source>&amp;Details...</source>
        <translation>&amp;Details...</translation>
    </message>
    <message>
        <source>Recent Archive &amp;1</source>
        <translation>Zuletzt geöffnet &amp;1</translation>
    </message>
    <message>
        <source>Recent Archive &amp;2</source>
        <translation>Zuletzt geöffnet &amp;2</translation>
    </message>
    <message>
        <source>Recent Archive &amp;3</source>
        <translation>Zuletzt geöffnet &amp;3</translation>
    </message>
    <message>
        <source>Recent Archive &amp;4</source>
        <translation>Zuletzt geöffnet &amp;4</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>&amp;Aktionen</translation>
    </message>
    <message>
        <source>&amp;Read (Extract)...</source>
        <translation>&amp;Lesen (Entpacken)...</translation>
    </message>
    <message>
        <source>&amp;Write (Add)...</source>
        <translation>&amp;Schreiben (Hinzufügen)...</translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation>&amp;Prüfen</translation>
    </message>
    <message>
        <source>&amp;Delete&#9;Del</source>
        <translation>Lös&amp;chen&#9;Entf</translation>
    </message>
    <message>
        <source>&amp;Select</source>
        <translation>A&amp;uswählen</translation>
    </message>
    <message>
        <source>&amp;Find...&#9;Ctrl+F</source>
        <translation>&amp;Finden...&#9;Strg+F</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alle auswählen</translation>
    </message>
    <message>
        <source>&amp;Deselect All</source>
        <translation>Auswahl auf&amp;heben</translation>
    </message>
    <message>
        <source>&amp;Copy All</source>
        <translation>Alles &amp;kopieren</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;View log</source>
        <translation>Protokoll &amp;anzeigen</translation>
    </message>
    <message>
        <source>&amp;Remove log</source>
        <translation>Protokoll &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>A&amp;nsicht</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Werkzeugleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>&amp;Statusleiste</translation>
    </message>
    <message>
        <source>&amp;Verbose</source>
        <translation>&amp;Ausführlich</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents...&#9;F1</source>
        <translation>&amp;Inhalt...&#9;F1</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber Ostrel...</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Ostrel Help</source>
        <translation>Ostrel-Hilfe</translation>
    </message>
    <message>
        <source>F&amp;ind:</source>
        <translation>&amp;Finden:</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>Nächs&amp;ter</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>&amp;Voriger</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>Kein Treffer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Create a new archive</source>
        <translation>Ein neues Archiv anlegen</translation>
    </message>
    <message>
        <source>Open an existing archive</source>
        <translation>Ein vorhandenes Archiv öffnen</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright</source>
        <translation>Programminformation, Versionsnummer und Copyright anzeigen</translation>
    </message>
    <message>
        <source>Quit the application</source>
        <translation>Das Programm beenden</translation>
    </message>
    <message>
        <source>Open this archive</source>
        <translation>Dieses Archiv öffnen</translation>
    </message>
    <message>
        <source>Show or hide the toolbar</source>
        <translation>Die Werkzeugleiste zeigen oder verbergen</translation>
    </message>
    <message>
        <source>Show or hide the status bar</source>
        <translation>Die Statusleiste zeigen oder verbergen</translation>
    </message>
    <message>
        <source>Display contents page of associated help file</source>
        <translation>Die Inhaltsseite der Hilfe anzeigen</translation>
    </message>
    <message>
        <source>Extract files from the active</source>
        <translation>Dateien aus dem offenen Archiv entpacken</translation>
    </message>
    <message>
        <source>Extract files from the active archive</source>
        <translation>Dateien aus dem offenen Archiv entpacken</translation>
    </message>
    <message>
        <source>Write files to the active</source>
        <translation>Dateien in das offene Archiv schreiben</translation>
    </message>
    <message>
        <source>Write files to the active archive</source>
        <translation>Dateien in das offene Archiv schreiben</translation>
    </message>
    <message>
        <source>Select all files</source>
        <translation>Alle Dateien auswählen</translation>
    </message>
    <message>
        <source>Deselect all files</source>
        <translation>Die Auswahl aller Dateien aufheben</translation>
    </message>
    <message>
        <source>Close the current archive</source>
        <translation>Das offene Archiv schließen</translation>
    </message>
    <message>
        <source>Display archive information</source>
        <translation>Angaben zum Archiv anzeigen</translation>
    </message>
    <message>
        <source>Copy archive listing to clipboard</source>
        <translation>Die Liste des Archivs in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Toggle long/short listing</source>
        <translation>Zwischen langer und kurzer Liste wechseln</translation>
    </message>
    <message>
        <source>Display the contents of the log file</source>
        <translation>Den Inhalt des Protokolls anzeigen</translation>
    </message>
    <message>
        <source>Delete the archive log file</source>
        <translation>Das Protokoll löschen</translation>
    </message>
    <message>
        <source>Select files in archive</source>
        <translation>Dateien im Archiv auswählen</translation>
    </message>
    <message>
        <source>Select the lines that match a text as it is typed</source>
        <translation>Die Zeilen auswählen, die zum getippten Text passen</translation>
    </message>
    <message>
        <source>Read every member and report any damage</source>
        <translation>Jedes Element lesen und Schäden melden</translation>
    </message>
    <message>
        <source>Remove the selected members from the archive</source>
        <translation>Die ausgewählten Elemente aus dem Archiv entfernen</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>About Ostrel</source>
        <translation>Über Ostrel</translation>
    </message>
    <message>
        <source>Ostrel Version 0.2 (beta)</source>
        <translation>Ostrel Version 0.2 (Beta)</translation>
    </message>
    <message>
        <source>(C) 2026 The Ostrel developers</source>
        <translation>(C) 2026 Die Ostrel-Entwickler</translation>
    </message>
    <message>
        <source>For the Linux desktop</source>
        <translation>Für den Linux-Desktop</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>Durch&amp;suchen</translation>
    </message>
    <message>
        <source>Archive Information...</source>
        <translation>Archivinformation...</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message>
        <source>No of &amp;members:</source>
        <translation>&amp;Elemente:</translation>
    </message>
    <message>
        <source>&amp;Size:</source>
        <translation>G&amp;röße:</translation>
    </message>
    <message>
        <source>&amp;Last updated:</source>
        <translation>&amp;Geändert:</translation>
    </message>
    <message>
        <source>Read Archive</source>
        <translation>Archiv lesen</translation>
    </message>
    <message>
        <source>&amp;Target directory:</source>
        <translation>&amp;Zielverzeichnis:</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>&amp;All files</source>
        <translation>&amp;Alle Dateien</translation>
    </message>
    <message>
        <source>&amp;Selected files only</source>
        <translation>Nur A&amp;uswahl</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Interactively &amp;rename files</source>
        <translation>Einzeln u&amp;mbenennen</translation>
    </message>
    <message>
        <source>Do not over&amp;write existing files</source>
        <translation>Vorhandene &amp;behalten</translation>
    </message>
    <message>
        <source>&amp;Ignore older files</source>
        <translation>Ä&amp;ltere übergehen</translation>
    </message>
    <message>
        <source>Restore access ti&amp;mes</source>
        <translation>Zei&amp;ten wiederherstellen</translation>
    </message>
    <message>
        <source>Keep &amp;long names</source>
        <translation>Lange &amp;Namen behalten</translation>
    </message>
    <message>
        <source>Create &amp;Dir...</source>
        <translation>Neuer O&amp;rdner</translation>
    </message>
    <message>
        <source>Make Directory</source>
        <translation>Ordner anlegen</translation>
    </message>
    <message>
        <source>Directory &amp;Name:</source>
        <translation>&amp;Name des Ordners:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Current &amp;Directory:</source>
        <translation>&amp;Verzeichnis:</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Von:</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;Nach:</translation>
    </message>
    <message>
        <source>File Selection</source>
        <translation>Dateiauswahl</translation>
    </message>
    <message>
        <source>File name &amp;pattern:</source>
        <translation>&amp;Muster für Dateinamen:</translation>
    </message>
    <message>
        <source>Write Archive</source>
        <translation>Archiv schreiben</translation>
    </message>
    <message>
        <source>&amp;Source directory:</source>
        <translation>&amp;Quellverzeichnis:</translation>
    </message>
    <message>
        <source>&amp;Files:</source>
        <translation>&amp;Dateien:</translation>
    </message>
    <message>
        <source>&amp;Modification time (-mtime)</source>
        <translation>Änd&amp;erungszeit (-mtime)</translation>
    </message>
    <message>
        <source>File s&amp;ize (-size)</source>
        <translation>Dateigr&amp;öße (-size)</translation>
    </message>
    <message>
        <source>&amp;Descend Subdirectories</source>
        <translation>&amp;Mit Unterverzeichnissen</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>C&amp;pio</source>
        <translation>C&amp;pio</translation>
    </message>
    <message>
        <source>&amp;Ustar</source>
        <translation>&amp;Ustar</translation>
    </message>
    <message>
        <source>T&amp;ar</source>
        <translation>T&amp;ar</translation>
    </message>
    <message>
        <source>Pa&amp;x</source>
        <translation>Pa&amp;x</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>C&amp;reate</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>Appe&amp;nd</source>
        <translation>An&amp;fügen</translation>
    </message>
    <message>
        <source>Compression</source>
        <translation>Kompression</translation>
    </message>
    <message>
        <source>Non&amp;e</source>
        <translation>&amp;Keine</translation>
    </message>
    <message>
        <source>&amp;gzip</source>
        <translation>&amp;gzip</translation>
    </message>
    <message>
        <source>bzip&amp;2</source>
        <translation>bzip&amp;2</translation>
    </message>
    <message>
        <source>x&amp;z</source>
        <translation>x&amp;z</translation>
    </message>
    <message>
        <source>zs&amp;td</source>
        <translation>zs&amp;td</translation>
    </message>
    <message>
        <source>Write &amp;log file</source>
        <translation>Protoko&amp;ll schreiben</translation>
    </message>
</context>
<context>
    <name>ostrel::QtMainFrame</name>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
</context>
<context>
    <name>ostrel::QtHelpWindow</name>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>&amp;Vorige</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Nächste</translation>
    </message>
    <message>
        <source>&amp;Search:</source>
        <translation>&amp;Suchen:</translation>
    </message>
</context>
</TS>
