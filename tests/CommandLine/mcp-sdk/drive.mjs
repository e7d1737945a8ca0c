// Drives `orvalis mcp` with the MCP client library: lists the tools and calls each one, then
// prints what came back as one JSON object for the test to check.
// node drive.mjs ORVALIS_EXECUTABLE APP_PID SERVER_PID
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [orvalis, appPid, serverPid] = process.argv.slice(2);
const transport = new StdioClientTransport({ command: orvalis, args: ["mcp"], env: process.env, stderr: "inherit" });
const client = new Client({ name: "orvalis-test", version: "1.0.0" });
await client.connect(transport);

const listed = await client.listTools();
await client.ping();
const calls = {};
const timeout = { timeout: 120000 };
calls.status = await client.callTool({ name: "status", arguments: {} }, undefined, timeout);
calls.top_apps = await client.callTool({ name: "top_apps", arguments: { by: "cpu", limit: 5 } }, undefined, timeout);
calls.dev_servers = await client.callTool({ name: "dev_servers", arguments: {} }, undefined, timeout);
calls.quit_app = await client.callTool({ name: "quit_app", arguments: { pid: Number(appPid) } }, undefined, timeout);
calls.stop_dev_server = await client.callTool({ name: "stop_dev_server", arguments: { pid: Number(serverPid) } },
                                              undefined, timeout);
process.stdout.write(JSON.stringify({ server: client.getServerVersion(), tools: listed.tools, calls }) + "\n");
await client.close();
